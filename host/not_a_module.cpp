// A shared library without a plug-in module's exports, for the loader's tests.
extern "C" int some_function() { return 1; }
