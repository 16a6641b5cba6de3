// LeakSanitizer's scan of dynamic thread-local storage crashes in its tracer thread at the exit of
// these programs once libquicktime has read a movie in them (gcc 12's runtime with glibc 2.36),
// finding neither leak nor fault. Thread-local storage is left out of its roots here: nothing of
// these tests keeps memory reachable only from there. The runtime asks for this function by
// name; a build without the sanitizer never calls it.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
