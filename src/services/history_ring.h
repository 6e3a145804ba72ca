/*
 * Stores entries in a vector that grows up to a fixed capacity and is then reused in a circle.
 * Callers see positions counted from the oldest entry; operator[] turns a position into a slot by
 * adding m_head and wrapping, and the other element accessors and the iterators go through it.
 * append() writes just past the newest entry and removeFirst() moves m_head forward. A full ring
 * needs removeFirst() before the next append().
 */
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// A bounded first-in first-out list over a circular buffer: appending at the back and dropping
// from the front cost O(1), so a full history accepts a reading without moving its entries.
// Read access is by position, oldest first, as for a list.
template<typename T>
class HistoryRing final
{
public:
    // Holds the ring and a position, not a slot, so wrapping stays hidden from algorithms.
    // Positions count from the oldest entry: after removeFirst(1), an iterator at position 2
    // refers to the entry that was at position 3. The ring must stay alive and in place while its
    // iterators are used.
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T *;
        using reference = const T &;

        // A default iterator has no ring; it can be assigned or compared but not dereferenced.
        const_iterator() = default;
        const_iterator(const HistoryRing *ring, qsizetype position)
            : m_ring(ring)
            , m_position(position)
        {}

        reference operator*() const { return (*m_ring)[m_position]; }
        pointer operator->() const { return &(*m_ring)[m_position]; }
        reference operator[](difference_type offset) const
        {
            return (*m_ring)[m_position + offset];
        }
        const_iterator &operator++()
        {
            ++m_position;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto old = *this;
            ++m_position;
            return old;
        }
        const_iterator &operator--()
        {
            --m_position;
            return *this;
        }
        const_iterator operator--(int)
        {
            auto old = *this;
            --m_position;
            return old;
        }
        const_iterator &operator+=(difference_type offset)
        {
            m_position += offset;
            return *this;
        }
        const_iterator &operator-=(difference_type offset)
        {
            m_position -= offset;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type offset)
        {
            return it += offset;
        }
        friend const_iterator operator+(difference_type offset, const_iterator it)
        {
            return it += offset;
        }
        friend const_iterator operator-(const_iterator it, difference_type offset)
        {
            return it -= offset;
        }
        // Differences and comparisons use the position alone, so both iterators must come from the
        // same ring.
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_position - b.m_position;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_position == b.m_position;
        }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b)
        {
            return a.m_position <=> b.m_position;
        }

    private:
        const HistoryRing *m_ring = nullptr;
        qsizetype m_position = 0;
    };
    using iterator = const_iterator;

    explicit HistoryRing(qsizetype capacity)
        : m_capacity(capacity)
    {
        Q_ASSERT(capacity > 0);
        // Reserving everything up front lets the first fill run without reallocating. The slots
        // are reserved, not created, so T needs no default constructor.
        m_slots.reserve(static_cast<std::size_t>(capacity));
    }

    qsizetype capacity() const { return m_capacity; }
    qsizetype size() const { return m_size; }
    qsizetype count() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool empty() const { return m_size == 0; }

    const T &operator[](qsizetype position) const
    {
        Q_ASSERT(position >= 0 && position < m_size);
        qsizetype slot = m_head + position;
        // One subtraction is enough, as m_head and position are both below the capacity. With
        // capacity 4 and m_head 3, position 2 gives 5 and wraps to slot 1.
        if (slot >= m_capacity)
            slot -= m_capacity;
        return m_slots[static_cast<std::size_t>(slot)];
    }
    const T &at(qsizetype position) const { return (*this)[position]; }
    const T &first() const { return (*this)[0]; }
    // Needs a non-empty ring, as first() does: with size 0 this would ask for position -1.
    const T &last() const { return (*this)[m_size - 1]; }
    const T &front() const { return first(); }
    const T &back() const { return last(); }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The ring must not be full; callers drop from the front first or size the ring with room.
    void append(T value)
    {
        Q_ASSERT(m_size < m_capacity);
        // Until the buffer has been filled once, the live entries are exactly its tail, so the
        // next slot is always the buffer's end.
        const auto used = static_cast<qsizetype>(m_slots.size());
        qsizetype slot = m_head + m_size;
        if (slot >= m_capacity)
            slot -= m_capacity;
        // Once the vector has reached the capacity, the wrapped slot is always below its size, so
        // from then on entries are overwritten by move assignment.
        if (slot == used)
            m_slots.push_back(std::move(value));
        else
            m_slots[static_cast<std::size_t>(slot)] = std::move(value);
        ++m_size;
    }

    void removeFirst(qsizetype count = 1)
    {
        Q_ASSERT(count >= 0 && count <= m_size);
        // Nothing is destroyed here: a dropped entry keeps its slot, and whatever memory it owns,
        // until a later append() overwrites it. Dropping 2 with capacity 4 and m_head 3 moves the
        // head to 5 - 4 = 1.
        m_head += count;
        if (m_head >= m_capacity)
            m_head -= m_capacity;
        m_size -= count;
    }

private:
    std::vector<T> m_slots;
    qsizetype m_capacity;
    // Slot of the oldest entry, kept in 0..capacity - 1. The newest sits m_size - 1 slots further
    // on, wrapped.
    qsizetype m_head = 0;
    qsizetype m_size = 0;
};
