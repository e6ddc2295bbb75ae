#pragma once
// A dynamic data set: a series of one value per point that a running test appends to and
// resets. Its room is fixed when it is made and taken at once, so appending during the
// once-a-second tick never allocates. A point that does not fit is dropped; the points
// already held are kept as they are, and the caller is told how many went in.
#include <cstddef>
#include <string>
#include <vector>

namespace rvk::chartkit {

class QCDynData {
public:
    // 99 minutes of one point per second.
    static constexpr std::size_t kDefaultCapacity = 5940;

    QCDynData(std::string name, std::string label, std::size_t capacity = kDefaultCapacity);

    const std::string& GetName() const { return m_name; }
    const std::string& GetLabel() const { return m_label; }
    std::size_t GetCapacity() const { return m_capacity; }
    std::size_t GetPointCount() const { return m_points.size(); }
    bool IsFull() const { return m_points.size() >= m_capacity; }

    // Appends one point; false (and nothing changes) when the set is full.
    bool AppendPoint(float value);
    // Appends the first n values; those past the capacity are dropped. Returns how many were
    // appended (0 for a null pointer).
    std::size_t AppendPoints(const float* values, std::size_t n);
    // Empties the set; its room stays reserved.
    void Reset();
    // Replaces the points with the first n values (as far as they fit); returns how many
    // the set then holds.
    std::size_t SetPoints(const float* values, std::size_t n);

    // Point i, or 0 when i is not below the point count.
    float GetPoint(std::size_t i) const;
    // Copies up to maxCount points from point `first` on into dest; returns how many were
    // copied (0 when first is at or past the end).
    std::size_t ReadPoints(float* dest, std::size_t maxCount, std::size_t first = 0) const;
    // The points held, oldest first.
    const float* Data() const { return m_points.data(); }

private:
    std::string m_name;
    std::string m_label;
    std::size_t m_capacity;
    std::vector<float> m_points;
};

} // namespace rvk::chartkit
