#pragma once
// A small circular doubly linked list of untyped pointers with a sentinel head.

class CPtrLinkList {
public:
    struct Node {
        Node* next;
        Node* prev;
        void* data;
    };

    CPtrLinkList();
    ~CPtrLinkList();
    CPtrLinkList(const CPtrLinkList&) = delete;
    CPtrLinkList& operator=(const CPtrLinkList&) = delete;

    // 1, or 0 when no node could be allocated.
    int AddTail(void* pointer);
    // 1 after unlinking and freeing the first node holding pointer, else 0.
    int Remove(void* pointer);
    void RemoveAll();
    void* GetFirst() const;

    const Node* Head() const { return &m_head; }
    bool IsEmpty() const { return m_head.next == &m_head; }

private:
    Node m_head;
};
