/*
 * These tests pin down a pointer list with its iterator, and an aligned buffer. The list stores
 * addresses of the caller's variables, and iterators walk them in insertion order.
 */
#include "AlignedBuffer.h"
#include "CPtrLinkList.h"
#include "CPtrLinkListIter.h"

#include <gtest/gtest.h>

TEST(PtrLinkList, AddRemoveAndIterate) {
    int a = 1, b = 2, c = 3;
    CPtrLinkList list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    CPtrLinkListIter empty(&list);
    EXPECT_EQ(empty.First(), nullptr);
    EXPECT_EQ(empty.Next(), nullptr);

    EXPECT_EQ(list.AddTail(&a), 1);
    EXPECT_EQ(list.AddTail(&b), 1);
    EXPECT_EQ(list.AddTail(&c), 1);
    EXPECT_EQ(list.GetFirst(), &a);

    CPtrLinkListIter it(&list);
    EXPECT_EQ(it.Current(), &a); // the first when none is current yet
    CPtrLinkListIter fresh(&list);
    EXPECT_EQ(fresh.Next(), &b); // takes the first, then moves on
    EXPECT_EQ(it.First(), &a);
    EXPECT_EQ(it.Next(), &b);
    EXPECT_EQ(it.Next(), &c);
    // Running off the end yields null without moving the iterator, which is why Current still
    // gives the last node and a repeated Next gives null again.
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.Current(), &c); // stays on the last node
    EXPECT_EQ(it.Next(), nullptr);

    EXPECT_EQ(list.Remove(&b), 1);
    // The first call took the node out, so the same pointer is no longer found and the result is
    // 0.
    EXPECT_EQ(list.Remove(&b), 0);
    CPtrLinkListIter other;
    EXPECT_EQ(other.First(&list), &a);
    EXPECT_EQ(other.Next(), &c);
    list.RemoveAll();
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.Remove(&a), 0);
}

TEST(AlignedBuffer, DataLiesFourBytesInAndFreeClearsBoth) {
    AlignedBuffer buffer(1203);
    ASSERT_NE(buffer.m_pBlock, nullptr);
    EXPECT_EQ(buffer.m_pData, buffer.m_pBlock + 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.m_pData) % 4, 0u);
    buffer.m_pData[1202] = 0x5A; // the whole size is usable
    buffer.Free();
    EXPECT_EQ(buffer.m_pBlock, nullptr);
    EXPECT_EQ(buffer.m_pData, nullptr);
    // Free must accept a buffer whose pointers are already null.
    buffer.Free();
}
