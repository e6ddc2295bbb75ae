/*
 * Walks a list it does not own: the list must outlive the iterator, and the current node must not
 * be removed meanwhile.
 */
#include "CPtrLinkListIter.h"

void* CPtrLinkListIter::First(const CPtrLinkList* list) {
    if (list) m_list = list;
    m_current = nullptr;
    if (!m_list || m_list->IsEmpty()) return nullptr;
    m_current = m_list->Head()->next;
    return m_current->data;
}

void* CPtrLinkListIter::Current() {
    if (!m_current) return First();
    return m_current->data;
}

void* CPtrLinkListIter::Next() {
    if (!m_list) return nullptr;
    if (!m_current) {
        if (!First()) return nullptr;
    }
    const CPtrLinkList::Node* next = m_current->next;
    // Back at the sentinel; m_current stays put, so repeated calls keep returning null.
    if (next == m_list->Head()) return nullptr;
    m_current = next;
    return m_current->data;
}
