// Shared and weak pointers on streams, count pairs and handles.
#include <gtest/gtest.h>

#include <list>

#include <boost/make_shared.hpp>

#include "StreamTestSupport.h"
#include "vetra/ContainerStream.h"
#include "vetra/SharedObject.h"

using namespace streamtest;
using vetra::io::Failure;

namespace {

// Runs the body and returns the message of the first Failure it throws, or "(no failure)" if it
// finishes; other exception types pass through.
std::string what_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const Failure& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace

TEST(SharedObject, WorkedExampleBytes) {
    MemOut m;
    m.out.write_header();
    auto holder = boost::make_shared<Holder>();
    // The first write emits the holder's object record followed by its count-pair record; the
    // second write of the same pointer emits only the two identity tags again.
    m.out << holder << holder;
    const std::string s = m.str();
    // 105 = 21 header + 4 object tag + 40 factory reference (0, length 32, name) + 8 body (length
    // 4, one zero word) + 4 count tag + 12 reference to the new name "long" + 8 count record (size
    // 4, four zero bytes) + 4 + 4 for the repeated tags.
    ASSERT_EQ(s.size(), 105u);
    const std::uint32_t a = u32_at(s, 21);
    EXPECT_EQ(s.substr(25, 40), u32(0) + u32(32) + vetra::factory_names::GameHolder);
    EXPECT_EQ(s.substr(65, 8), u32(4) + u32(0));
    const std::uint32_t b = u32_at(s, 73);
    EXPECT_EQ(s.substr(77, 12), u32(0) + u32(4) + "long");
    EXPECT_EQ(s.substr(89, 8), u32(4) + u32(0));
    // The second pointer is just tag a then tag b, so the reader resolves both to what the first
    // pointer introduced.
    EXPECT_EQ(u32_at(s, 97), a);
    EXPECT_EQ(u32_at(s, 101), b);
    EXPECT_NE(a, b);
    EXPECT_GT(a, 1u);
    EXPECT_GT(b, 1u);
    // Writing left the caller's sharing alone.
    EXPECT_EQ(holder.use_count(), 2);

    MemIn r(s, true);
    boost::shared_ptr<Holder> first, second;
    r.in >> first >> second;
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(r.in.state(), 0u);
}

TEST(SharedObject, EmptyPointerIsTwoZeros) {
    MemOut m;
    // An empty shared_ptr and an empty weak_ptr are each written as a zero object tag and a zero
    // count tag.
    m.out << boost::shared_ptr<Holder>() << boost::weak_ptr<Holder>();
    EXPECT_EQ(m.str(), u32(0) + u32(0) + u32(0) + u32(0));
    MemIn r(m.str());
    auto p = boost::make_shared<Holder>();
    // Reading an empty record resets a pointer that already held an object and takes exactly one
    // record's 8 bytes, leaving the weak pointer's zeros unread.
    r.in >> p;
    EXPECT_FALSE(p);
    EXPECT_EQ(r.offset(), 8);
}

TEST(SharedObject, WeakPointerReadFirstKeepsItsObjectUntilTheStrongOne) {
    // A node that refers to the holder weakly comes before the holder itself.
    auto holder = boost::make_shared<Holder>();
    auto node = boost::make_shared<Node>();
    node->holder = holder;
    node->value = 42;
    MemOut m;
    m.out << node << holder;
    // Counted after writing, so the checks below see only the Node made by reading.
    const int before = Node::alive;

    boost::shared_ptr<Node> node_read;
    boost::shared_ptr<Holder> holder_read;
    {
        MemIn r(m.str());
        r.in >> node_read;
        ASSERT_TRUE(node_read);
        // While the stream is open it holds the holder that the node's weak pointer names, so the
        // weak pointer is live before any strong pointer to it is read.
        EXPECT_FALSE(node_read->holder.expired());
        r.in >> holder_read;
        // The later strong read resolves to that same held object instead of making a second one.
        EXPECT_EQ(node_read->holder.lock(), holder_read);
        EXPECT_EQ(node_read->value, 42);
    }
    // The stream is gone: objects live exactly as long as the reader's pointers.
    EXPECT_EQ(holder_read.use_count(), 1);
    EXPECT_EQ(node_read.use_count(), 1);
    EXPECT_EQ(Node::alive, before + 1);
    node_read.reset();
    EXPECT_EQ(Node::alive, before);
    boost::weak_ptr<Holder> watch = holder_read;
    holder_read.reset();
    // Once the reader's last strong pointer goes, nothing else keeps the holder.
    EXPECT_TRUE(watch.expired());
}

TEST(SharedObject, OnlyWeakReferencesDieWithTheStream) {
    auto holder = boost::make_shared<Holder>();
    auto node = boost::make_shared<Node>();
    node->holder = holder;
    MemOut m;
    m.out << node;
    boost::shared_ptr<Node> read;
    {
        MemIn r(m.str());
        r.in >> read;
        EXPECT_FALSE(read->holder.expired());
    }
    // No strong pointer to the holder was read, so destroying the stream that held it expires the
    // node's weak pointer.
    EXPECT_TRUE(read->holder.expired());
}

TEST(SharedObject, ListOfSharedPointersKeepsTheSharing) {
    auto shared = boost::make_shared<Node>();
    shared->value = 7;
    auto other = boost::make_shared<Node>();
    other->next = shared;
    std::list<boost::shared_ptr<Node>> nodes{shared, other, shared};
    MemOut m;
    m.out << nodes;
    MemIn r(m.str());
    std::list<boost::shared_ptr<Node>> read;
    r.in >> read;
    ASSERT_EQ(read.size(), 3u);
    auto it = read.begin();
    auto first = *it++;
    auto second = *it++;
    // The first and third entries come back as one object, and the second entry's next points to
    // it, so sharing is kept across list elements and inside bodies.
    EXPECT_EQ(*it, first);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->value, 7);
}

TEST(SharedObject, DamagedRecordsFailTheRead) {
    MemOut m;
    auto holder = boost::make_shared<Holder>();
    m.out << holder;
    const std::string good = m.str();  // object record 52 bytes, count record 24
    ASSERT_EQ(good.size(), 76u);
    const std::string object_part = good.substr(0, 52);
    const std::uint32_t object_tag = u32_at(good, 0);
    const struct {
        std::string data;
        std::string what;
    } cases[] = {
        // The count record names the object's identity.
        {object_part + u32(object_tag), "A shared value reference names an identity of another kind."},
        // A count of 8 bytes where the pair holds 4.
        {object_part + u32(9) + u32(0) + u32(4) + "long" + u32(8) + u32(0) + u32(0),
         "Stored size of a shared value differs from its type's size."},
        // The object names the count pair's identity.
        {good + u32(u32_at(good, 52)), "An object reference names a shared value."},
    };
    // The first two cases fail on the first pointer's count record; the third fails on the second
    // pointer's object tag, which repeats the count pair's identity.
    for (const auto& c : cases) {
        MemIn r(c.data);
        boost::shared_ptr<Holder> a, b;
        EXPECT_EQ(what_of([&] { r.in >> a >> b; }), c.what);
    }
}

TEST(SharedObject, CountPairOfAnotherObjectIsRefused) {
    auto h1 = boost::make_shared<Holder>();
    auto h2 = boost::make_shared<Holder>();
    MemOut m;
    m.out << h1 << h2;
    std::string s = m.str();
    // Let the second pointer reuse the first pointer's count pair.
    const std::string second = u32(u32_at(s, 76)) + u32(1) + u32(4) + u32(0) + u32(u32_at(s, 52));
    s = s.substr(0, 76) + second;
    MemIn r(s);
    boost::shared_ptr<Holder> a, b;
    // The first pointer reads whole; the second is refused because that count pair already belongs
    // to the first object, so b stays empty.
    EXPECT_EQ(what_of([&] { r.in >> a >> b; }), "A shared counter belongs to another object.");
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
}

TEST(SharedObject, PointerOfAnotherClassIsRefused) {
    MemOut m;
    m.out << boost::make_shared<Holder>();
    MemIn r(m.str());
    boost::shared_ptr<Node> wrong;
    // The record holds a Holder, so reading it into shared_ptr<Node> fails and leaves the pointer
    // empty.
    EXPECT_EQ(what_of([&] { r.in >> wrong; }), "A shared pointer names an object of another class.");
    EXPECT_FALSE(wrong);
}

TEST(SharedObject, HandleCountsAndDisposal) {
    int alive_before = Node::alive;
    vetra::RefsHandle<Node> a;
    // A fresh handle starts with one use and one weak reference in its count record.
    a.reset(new Node);
    ASSERT_NE(a.refs(), nullptr);
    EXPECT_EQ(a.refs()->use_count, 1);
    EXPECT_EQ(a.refs()->weak_count, 1);
    {
        vetra::RefsHandle<Node> b = a;
        EXPECT_EQ(a.refs()->use_count, 2);
        // The cast to a handle of the base class shares the same count record and adds one use.
        auto as_object = vetra::static_refs_cast<vetra::io::Object>(b);
        EXPECT_EQ(a.refs()->use_count, 3);
        {
            // Within its scope the guard shows a use count of 0; leaving the scope puts the 3 uses
            // back.
            vetra::UseCountGuard guard(a.refs());
            EXPECT_EQ(a.refs()->use_count, 0);
        }
        EXPECT_EQ(a.refs()->use_count, 3);
    }
    EXPECT_EQ(a.refs()->use_count, 1);
    Node* same = a.get();
    a.assign(same, nullptr);  // the pointer held already: nothing happens
    EXPECT_EQ(a.refs()->use_count, 1);
    // Resetting the only remaining handle destroys the Node, so the live count returns to its
    // start.
    a.reset();
    EXPECT_EQ(Node::alive, alive_before);
}

TEST(SharedObject, NestingDepthIsBounded) {
    // Each node's body holds the next one: depth grows with the chain.
    const auto chain = [](int length) {
        boost::shared_ptr<Node> head;
        for (int i = 0; i < length; ++i) {
            auto node = boost::make_shared<Node>();
            node->next = head;
            head = node;
        }
        MemOut m;
        m.out << head;
        return m.str();
    };
    {
        MemIn r(chain(vetra::io::max_object_depth));
        boost::shared_ptr<Node> head;
        r.in >> head;
        EXPECT_EQ(r.in.state(), 0u);
    }
    // A chain of exactly max_object_depth nodes reads cleanly; one node more fails and head stays
    // empty.
    MemIn r(chain(vetra::io::max_object_depth + 1));
    boost::shared_ptr<Node> head;
    EXPECT_EQ(what_of([&] { r.in >> head; }), "Objects are nested too deeply.");
    EXPECT_FALSE(head);
}

TEST(SharedObject, HandlesReadShareTheObjectAndOutliveTheStream) {
    auto node = boost::make_shared<Node>();
    node->value = 5;
    MemOut m;
    m.out << node << node << node;
    const int before = Node::alive;
    vetra::RefsHandle<Node> first, second;
    boost::shared_ptr<Node> strong;
    {
        MemIn r(m.str());
        // The first write introduces the node and its count pair and the next two repeat only the
        // tags, so both handles and the shared pointer resolve to one object and one count record.
        r.in >> first >> second >> strong;
        EXPECT_EQ(r.in.state(), 0u);
    }
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first.refs(), second.refs());
    EXPECT_EQ(strong.get(), first.get());
    EXPECT_EQ(first.get()->value, 5);
    // The handles alone keep the object once the shared pointer is gone.
    strong.reset();
    EXPECT_EQ(Node::alive, before + 1);
    first.reset();
    EXPECT_EQ(Node::alive, before + 1);
    second.reset();
    EXPECT_EQ(Node::alive, before);
}
