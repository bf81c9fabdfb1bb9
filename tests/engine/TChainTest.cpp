/*
 * Checks the helpers for singly linked chains whose link is a member of the node itself, passed in
 * as &Node::next. The nodes are local variables, so the helpers relink them and own nothing.
 * Results are compared as a string of node names, and a node taken out must end with a null link.
 */
#include "engine/TChain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Node
{
    char name;
    Node* next = nullptr;
};

// The chain from first as letters.
std::string Letters(const Node* first)
{
    std::string s;
    // The limit of 16 ends the walk if a bad link closes the chain into a ring, so the test fails
    // instead of hanging.
    for (const Node* n = first; n && s.size() < 16; n = n->next)
        s += n->name;
    return s;
}

} // namespace

TEST(TChainTest, AppendingPutsTheNodeLastAndEndsTheChainThere)
{
    Node a { 'a' }, b { 'b' }, c { 'c' }, stale { 'x' };
    c.next = &stale; // a node that still points somewhere is cut loose
    Node* head = nullptr;
    ChainAppend(&head, &Node::next, &a);
    ChainAppend(&head, &Node::next, &b);
    ChainAppend(&head, &Node::next, &c);
    EXPECT_EQ(Letters(head), "abc");
    EXPECT_EQ(c.next, nullptr);

    Node d { 'd' };
    d.next = &stale;
    // The walk starts at a and goes on to the end, so d lands after c and not right behind a.
    ChainAppendAfter(&a, &Node::next, &d);
    EXPECT_EQ(Letters(head), "abcd");
    EXPECT_EQ(d.next, nullptr);
}

TEST(TChainTest, UnlinkingTakesOutHeadMiddleOrTailAndLeavesStrangersAlone)
{
    struct Case
    {
        int remove;
        const char* left;
    };
    for (const Case& c : { Case { 0, "bc" }, Case { 1, "ac" }, Case { 2, "ab" } }) {
        Node n[3] = { { 'a' }, { 'b' }, { 'c' } };
        Node* head = nullptr;
        for (Node& x : n)
            ChainAppend(&head, &Node::next, &x);
        // The address of head is passed because taking out node 0 must change head itself.
        EXPECT_TRUE(ChainUnlink(&head, &Node::next, &n[c.remove]));
        EXPECT_EQ(Letters(head), c.left);
        EXPECT_EQ(n[c.remove].next, nullptr);

        Node stranger { 's' };
        stranger.next = &n[0];
        EXPECT_FALSE(ChainUnlink(&head, &Node::next, &stranger));
        EXPECT_EQ(Letters(head), c.left);
        EXPECT_EQ(stranger.next, &n[0]);
    }
}

TEST(TChainTest, RemovingAfterTheFirstKeepsTheFirstAndClearsTheLink)
{
    Node a { 'a' }, b { 'b' }, c { 'c' };
    ChainAppendAfter(&a, &Node::next, &b);
    ChainAppendAfter(&a, &Node::next, &c);
    // No head pointer is passed here, so this form cannot take out the first node.
    ChainRemoveAfter(&a, &Node::next, &b);
    EXPECT_EQ(Letters(&a), "ac");
    EXPECT_EQ(b.next, nullptr);
    ChainRemoveAfter(&a, &Node::next, &a); // the first is not after itself
    EXPECT_EQ(Letters(&a), "ac");
}
