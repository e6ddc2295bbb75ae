/*
 * Links nodes into a ring through m_head, so adding and unlinking need no special case at either
 * end. The list owns its nodes, never the pointers stored in them.
 */
#include "CPtrLinkList.h"

#include <new>

CPtrLinkList::CPtrLinkList() : m_head{&m_head, &m_head, nullptr} {}

CPtrLinkList::~CPtrLinkList() {
    RemoveAll();
}

int CPtrLinkList::AddTail(void* pointer) {
    Node* node = new (std::nothrow) Node{&m_head, m_head.prev, pointer};
    if (!node) return 0;
    m_head.prev->next = node;
    m_head.prev = node;
    return 1;
}

int CPtrLinkList::Remove(void* pointer) {
    for (Node* n = m_head.next; n != &m_head; n = n->next) {
        if (n->data == pointer) {
            n->prev->next = n->next;
            n->next->prev = n->prev;
            delete n;
            return 1;
        }
    }
    return 0;
}

void CPtrLinkList::RemoveAll() {
    Node* n = m_head.next;
    while (n != &m_head) {
        // The successor must be fetched before the node is freed.
        Node* next = n->next;
        delete n;
        n = next;
    }
    m_head.next = m_head.prev = &m_head;
}

void* CPtrLinkList::GetFirst() const {
    return IsEmpty() ? nullptr : m_head.next->data;
}
