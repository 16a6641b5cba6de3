// Members of the boundary's own class, so outside the plug-in's namespace like its declaration.
#include "boundary/unknown_interface.h"

HRESULT STDMETHODCALLTYPE unknown_interface::QueryInterface(REFIID, void**) {
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE unknown_interface::AddRef() {
    return ++reference_count_;
}

ULONG STDMETHODCALLTYPE unknown_interface::Release() {
    const ULONG count = --reference_count_;
    if (count == 0) destroy(1);
    return count;
}

bool GYROLUME_MEMBER_CALL unknown_interface::is_valid() {
    return true;
}
