#pragma once
// The iterator over a CPtrLinkList. At the end it stays on the last node.
#include "CPtrLinkList.h"

class CPtrLinkListIter {
public:
    CPtrLinkListIter() = default;
    explicit CPtrLinkListIter(const CPtrLinkList* list) : m_list(list) {}

    // The first pointer of list (null keeps the current list), or null.
    void* First(const CPtrLinkList* list = nullptr);
    // The current pointer (the first one when no node is current yet), or null.
    void* Current();
    // The next pointer, or null at the end.
    void* Next();

private:
    const CPtrLinkList* m_list = nullptr;
    const CPtrLinkList::Node* m_current = nullptr;
};
