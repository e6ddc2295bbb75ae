/*
 * Keeps named values and their alarm limits in a vector filled by the constructor; no method adds
 * or removes items, so an index keeps its meaning. Calls for a single item go through Find, whose
 * null becomes false, 0 or an empty name, while the array calls bound their own count. Alarm
 * checks compare the stored value and limits on each call.
 */
#include "chartkit/QCResultData.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace rvk::chartkit {

namespace {
// A finite value lies strictly between the two infinities, so neither alarm comparison holds for
// it until a limit is set.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();
// GetItemName returns a reference, so the empty name needs storage that outlives the call.
const std::string kNoName;
} // namespace

QCResultData::QCResultData(std::string name, std::vector<std::string> itemNames)
    : m_name(std::move(name)) {
    m_items.reserve(itemNames.size());
    for (auto& itemName : itemNames)
        m_items.push_back(Item{std::move(itemName), 0.0f, -kNoLimit, kNoLimit, true});
}

QCResultData::Item* QCResultData::Find(std::size_t item) {
    return item < m_items.size() ? &m_items[item] : nullptr;
}

const QCResultData::Item* QCResultData::Find(std::size_t item) const {
    return item < m_items.size() ? &m_items[item] : nullptr;
}

const std::string& QCResultData::GetItemName(std::size_t item) const {
    const Item* it = Find(item);
    return it ? it->name : kNoName;
}

std::size_t QCResultData::SetItemValues(const float* values, std::size_t n) {
    if (values == nullptr) return 0;
    // With 3 items, 5 values fill all three and 2 values leave the third item unchanged.
    const std::size_t taken = std::min(n, m_items.size());
    for (std::size_t i = 0; i < taken; ++i)
        m_items[i].value = values[i];
    return taken;
}

bool QCResultData::SetItemValue(std::size_t item, float value) {
    Item* it = Find(item);
    if (!it) return false;
    it->value = value;
    return true;
}

float QCResultData::GetItemValue(std::size_t item) const {
    const Item* it = Find(item);
    // A missing item reads the same as one holding 0; compare the index with GetItemCount to tell
    // them apart.
    return it ? it->value : 0.0f;
}

std::size_t QCResultData::GetItemValues(float* dest, std::size_t maxCount) const {
    if (dest == nullptr) return 0;
    const std::size_t count = std::min(maxCount, m_items.size());
    for (std::size_t i = 0; i < count; ++i)
        dest[i] = m_items[i].value;
    return count;
}

bool QCResultData::SetHighLimit(std::size_t item, float limit) {
    Item* it = Find(item);
    if (!it) return false;
    it->high = limit;
    return true;
}

bool QCResultData::SetLowLimit(std::size_t item, float limit) {
    Item* it = Find(item);
    if (!it) return false;
    it->low = limit;
    return true;
}

float QCResultData::GetHighLimit(std::size_t item) const {
    const Item* it = Find(item);
    return it ? it->high : 0.0f;
}

float QCResultData::GetLowLimit(std::size_t item) const {
    const Item* it = Find(item);
    return it ? it->low : 0.0f;
}

bool QCResultData::SetAlarmCheck(std::size_t item, bool on) {
    Item* it = Find(item);
    if (!it) return false;
    it->checked = on;
    return true;
}

bool QCResultData::IsAlarmCheckOn(std::size_t item) const {
    const Item* it = Find(item);
    return it && it->checked;
}

bool QCResultData::IsHighAlarm(std::size_t item) const {
    const Item* it = Find(item);
    // Reaching the limit is enough: value 5 with limit 5 is an alarm. A value or limit that is not
    // a number makes the comparison false.
    return it && it->checked && it->value >= it->high;
}

bool QCResultData::IsLowAlarm(std::size_t item) const {
    const Item* it = Find(item);
    return it && it->checked && it->value <= it->low;
}

} // namespace rvk::chartkit
