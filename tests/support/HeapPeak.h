#pragma once

// The most heap memory a piece of work holds at once, in bytes asked for (not counting
// the allocator's own overhead), for tests that bound the memory of a reader or a
// painter. It counts every thread's allocations while it lives; only one may live at a
// time. It works in the address-sanitized build the tests run in; elsewhere
// `available()` is false and the test skips itself.

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_HEAP_PEAK_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_HEAP_PEAK_HOOKS 1
#endif

#ifdef QV_HEAP_PEAK_HOOKS
// The sanitizer runtime's allocator interface (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#endif

namespace testing_support {

class HeapPeak {
public:
    static bool available() {
#ifdef QV_HEAP_PEAK_HOOKS
        return true;
#else
        return false;
#endif
    }

    HeapPeak() {
        current() = 0;
        peak() = 0;
        count() = 0;
        active() = true;
#ifdef QV_HEAP_PEAK_HOOKS
        if (!installed()) {
            __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
            installed() = true;
        }
#endif
    }
    ~HeapPeak() { active() = false; }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // The most bytes held at once since this began, beyond what was held at the start
    // (memory freed that was allocated before counts as less).
    std::size_t peakBytes() const { return std::size_t(peak().load()); }
    // How many blocks were allocated since this began.
    long long allocations() const { return count().load(); }

private:
    static std::atomic<long long>& current() {
        static std::atomic<long long> value{0};
        return value;
    }
    static std::atomic<long long>& peak() {
        static std::atomic<long long> value{0};
        return value;
    }
    static std::atomic<long long>& count() {
        static std::atomic<long long> value{0};
        return value;
    }
    static std::atomic<bool>& active() {
        static std::atomic<bool> value{false};
        return value;
    }
    static bool& installed() {
        static bool value = false;
        return value;
    }
#ifdef QV_HEAP_PEAK_HOOKS
    static void onMalloc(const volatile void*, std::size_t size) {
        if (!active())
            return;
        ++count();
        const long long now = current() += (long long)size;
        long long seen = peak().load();
        while (now > seen && !peak().compare_exchange_weak(seen, now)) {
        }
    }
    static void onFree(const volatile void* pointer) {
        if (!active() || !pointer)
            return;
        current() -= (long long)__sanitizer_get_allocated_size(pointer);
    }
#endif
};

}  // namespace testing_support
