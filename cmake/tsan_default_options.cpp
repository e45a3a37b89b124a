// ThreadSanitizer options built into every program of a KQ_TSAN build; TSAN_OPTIONS adds to them.
// Qt, libzmq, httplib and glibc are not built with TSan: their own loads and stores are never
// seen, so their locks and atomics give no ordering, and what they do through the intercepted
// calls (memcpy, free, pthread_cond_destroy...) looks raced. Those calls, made from a library that
// is not instrumented, are not checked; every access made by our code still is.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
