#pragma once
// The host's counted base of every component: IUnknown's three entries, then the destructor's
// one entry and an operation that answers true.
#include <cstdint>

#include "boundary/calling_convention.h"
#include "boundary/unknown.h"

class unknown_interface : public IUnknown {
public:
    // Refuses every identifier with E_NOINTERFACE and writes nothing.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interface_id, void** object) override;
    // Answers the new count.
    ULONG STDMETHODCALLTYPE AddRef() override;
    // Answers the new count; at 0 the object destroys itself and frees its memory.
    ULONG STDMETHODCALLTYPE Release() override;

    // The destructor's single table entry, as a Windows C++ compiler makes it (a C++ virtual
    // destructor would take two entries under the Itanium ABI): destroys the object, frees its
    // memory when bit 0 of flags is set, and answers the object's address.
    virtual void* GYROLUME_MEMBER_CALL destroy(std::uint32_t flags) = 0;
    virtual bool GYROLUME_MEMBER_CALL is_valid();

    ULONG reference_count() const { return reference_count_; }

protected:
    unknown_interface() = default;
    // Not virtual: destroy is the table's destructor entry.
    ~unknown_interface() = default;

private:
    // Plain: the host uses a component from one thread.
    ULONG reference_count_ = 0;
};
