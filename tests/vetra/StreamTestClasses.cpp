/*
 * Defines the test classes' static counters and Node's read, and registers each streamable test
 * class with a factory under its stream name.
 */
#include "StreamTestSupport.h"

#include "vetra/SharedObject.h"

namespace streamtest {

int Node::alive = 0;
int Misreader::take = 2;

// Reads the fields in the same order that Node::write writes them.
void Node::read(vetra::io::IStream& in) { in >> value >> next >> holder; }

namespace {
vetra::Factory<Holder, 3> holder_factory(vetra::factory_names::GameHolder);
vetra::Factory<Texted, 3> texted_factory(vetra::factory_names::CutBonus);
vetra::Factory<Node, 3> node_factory(node_name);
vetra::Factory<Misreader, 3> misreader_factory(misreader_name);
vetra::Factory<SelfRef, 3> selfref_factory(selfref_name);
}  // namespace

}  // namespace streamtest
