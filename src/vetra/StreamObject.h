#pragma once
// The base of everything an object stream stores as an object (Stream.h).

namespace vetra::io {

class IStream;
class OStream;

class Object {
public:
    // Writes the object's own fields.
    virtual void write(OStream& out) const = 0;
    // Reads what write wrote.
    virtual void read(IStream& in) = 0;
    virtual ~Object();
};

}  // namespace vetra::io
