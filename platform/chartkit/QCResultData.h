#pragma once
// A result object: a data set of one point whose items are named results ("Ave BLER", ...).
// Each item holds its value, a low and a high alarm limit and an alarm-check switch. An item
// is in alarm against its high limit when its value is at or above it, against its low limit
// when its value is at or below it, and only while its check is on; the state is worked out
// when asked, so limits and values may be set in either order.
//
// A new item has value 0, its check on and no limits (low -infinity, high +infinity), so it
// is never in alarm until a limit is set. A value that is not a number is never in alarm.
// An item index that does not exist is ignored by the setters and reads as 0 or false.
#include <cstddef>
#include <string>
#include <vector>

namespace rvk::chartkit {

class QCResultData {
public:
    QCResultData(std::string name, std::vector<std::string> itemNames);

    const std::string& GetName() const { return m_name; }
    std::size_t GetItemCount() const { return m_items.size(); }
    // The item's name, empty when it does not exist.
    const std::string& GetItemName(std::size_t item) const;

    // Gives the object the first n values, one per item in item order; items past n keep
    // theirs and values past the item count are ignored. Returns how many were taken.
    std::size_t SetItemValues(const float* values, std::size_t n);
    bool SetItemValue(std::size_t item, float value);
    float GetItemValue(std::size_t item) const;
    // Copies up to maxCount item values into dest; returns how many were copied.
    std::size_t GetItemValues(float* dest, std::size_t maxCount) const;

    bool SetHighLimit(std::size_t item, float limit);
    bool SetLowLimit(std::size_t item, float limit);
    float GetHighLimit(std::size_t item) const;
    float GetLowLimit(std::size_t item) const;

    bool SetAlarmCheck(std::size_t item, bool on);
    bool IsAlarmCheckOn(std::size_t item) const;

    // At or above the high limit, while checked.
    bool IsHighAlarm(std::size_t item) const;
    // At or below the low limit, while checked.
    bool IsLowAlarm(std::size_t item) const;
    bool IsInAlarm(std::size_t item) const { return IsHighAlarm(item) || IsLowAlarm(item); }

private:
    struct Item {
        std::string name;
        float value;
        float low;
        float high;
        bool checked;
    };

    Item* Find(std::size_t item);
    const Item* Find(std::size_t item) const;

    std::string m_name;
    std::vector<Item> m_items;
};

} // namespace rvk::chartkit
