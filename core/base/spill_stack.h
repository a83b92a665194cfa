// A stack for walks that would otherwise recurse once per level: its first
// entries lie on the machine stack, then it grows on the heap. When it cannot
// grow the caller recurses, and the recursive call brings its own entries, so
// the walk still ends.
#pragma once

#include <algorithm>
#include <cstddef>

#include "core/base/memory.h"

template <typename T>
class SpillStack {
public:
    SpillStack() = default;
    SpillStack(const SpillStack&) = delete;
    SpillStack& operator=(const SpillStack&) = delete;
    ~SpillStack() { MemFree(m_heap); }

    bool Push(const T& entry)
    {
        if (!Reserve(1))
            return false;
        Entries()[m_count++] = entry;
        return true;
    }
    // Room for more entries, so that as many pushes cannot fail.
    bool Reserve(size_t more)
    {
        while (m_capacity - m_count < more) {
            if (!Grow())
                return false;
        }
        return true;
    }
    T& Top() { return Entries()[m_count - 1]; }
    void Pop() { --m_count; }
    bool Empty() const { return m_count == 0; }
    size_t Count() const { return m_count; }
    T* Data() { return Entries(); }
    void Truncate(size_t count) { m_count = std::min(m_count, count); }

private:
    static constexpr size_t kInline = 16;

    T* Entries() { return m_heap ? m_heap : m_inline; }
    bool Grow()
    {
        const size_t capacity = 2 * m_capacity;
        const bool first = !m_heap;
        if (!MemReallocArray(&m_heap, capacity, false))
            return false;
        if (first)
            std::copy(m_inline, m_inline + m_count, m_heap);
        m_capacity = capacity;
        return true;
    }

    T m_inline[kInline] = {};
    T* m_heap = nullptr;
    size_t m_count = 0;
    size_t m_capacity = kInline;
};
