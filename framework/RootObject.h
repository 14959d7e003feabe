#pragma once

class FileStream;

// The root of every class: cloning, reading and writing through a FileStream, completing a copy.
// A class that does not override Read and Write adds no bytes to a stream; one that does not
// override Clone cannot be copied (Clone answers null).
class RootObject {
public:
    RootObject() = default;
    virtual ~RootObject();

    // A new copy of the object, or null when the class makes no copies.
    virtual RootObject* Clone() const;
    // Reads the object's contents, in the same field order that Write uses.
    virtual void Read(FileStream& stream);
    virtual void Write(FileStream& stream);
    // Completes a copy that a container's Clone has begun: copies what this object owns.
    virtual void CopyTo(RootObject* copy) const;

protected:
    RootObject(const RootObject&) = default;
    RootObject& operator=(const RootObject&) = default;
};

// Deletes the object through its virtual destructor and clears the pointer; null is left alone.
template <typename T>
void DeleteAndNull(T*& object)
{
    if (object) {
        delete object;
        object = nullptr;
    }
}
