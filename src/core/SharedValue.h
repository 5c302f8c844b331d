// A value that threads share without a lock: one word read and written whole. Relaxed atomics
// make that a defined operation without ordering costs, and the wrapper keeps the records that
// hold such values copyable. A value read with another is not a consistent pair: where two must
// agree, their writer's lock applies.
#pragma once

#include <atomic>

namespace prasket {

template <class T>
class SharedValue {
public:
    SharedValue() = default;
    SharedValue(T value) : _value(value) {}  // NOLINT: a plain value converts
    SharedValue(const SharedValue& other) : _value(other.load()) {}
    SharedValue& operator=(const SharedValue& other)
    {
        store(other.load());
        return *this;
    }
    SharedValue& operator=(T value)
    {
        store(value);
        return *this;
    }
    operator T() const { return load(); }  // NOLINT: reads like the plain value
    T load() const { return _value.load(std::memory_order_relaxed); }
    void store(T value) { _value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> _value{};
};

}  // namespace prasket
