#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_view.h"
#include "core/types/qztyped_pointer.h"

#include <cstdint>
#include <span>

class qzlink_context;
class qzstring;
class qzstring_u8;
class qztype;

// Descriptor of one member (property) that a registered class declares: its name, flags and the
// operations through which file readers and writers, the loader's linker and the editor read, write,
// walk, link and connect the member without knowing its declared type. One descriptor per kind of
// value shape, value type and addressing; owned by the declaring class's qztype, read-only after
// start-up and usable from any thread (the values it addresses belong to their objects).
//
// "object" is the address of the object that owns the member (ignored by the static forms); "bytes"
// receive binary payloads (little-endian); "text" is UTF-16. The defaults below are what a kind
// does when it does not define an operation.
class qzmemberbase
{
public:
    // Flag bits tested by the loader, writer, editor and property files; the low byte carries a small
    // number that no operation tests.
    static constexpr uint32_t kFlagComponentReference = 0x10000;   // names another component of the model
    static constexpr uint32_t kFlagGeometryReference = 0x20000;    // names a geometry of the geometry scene
    static constexpr uint32_t kFlagGeometryList = 0x40000;         // blank-separated geometry names
    static constexpr uint32_t kFlagVisualNodeReference = 0x400000; // names a visual node of the model
    static constexpr uint32_t kFlagEditorParent = 0x800000;        // with 0x10000: shown as the target's child
    static constexpr uint32_t kFlagMessageId = 0x2000000;          // the loader assigns a message identifier
    static constexpr uint32_t kFlagInputLink = 0x4000000;          // a qzgetinput linked from definition text
    static constexpr uint32_t kFlagOutput = 0x8000000;             // published output; the writer skips it

    qzmemberbase(const qzstring_view& name, uint32_t flags);
    qzmemberbase(const qzmemberbase&) = delete;
    qzmemberbase& operator=(const qzmemberbase&) = delete;
    virtual ~qzmemberbase() = default;

    // The 35 operations, in their fixed order. Operations that no kind defines keep their place.
    virtual qzstring_u8 GetElementName(const void* element) const; // empty
    virtual qzstring_u8 GetTypeName() const = 0;
    virtual qztype* GetDynamicType(const void* object) const;                         // null
    virtual qztype* GetValueType() const;                                             // null; lists: the element's
    virtual qztyped_pointer FindLinkTarget(void* object, const qzstring& name) const; // {null, null}
    virtual void* GetElementAddress(void* object, uint64_t index) const;              // null
    virtual void* GetAddress(void* object) const;                                     // null
    virtual void* ReservedSlot() const;                                               // null, unnamed slot
    virtual uint64_t GetCount(const void* object) const;                              // 0
    virtual void ToBinary(qzlist<uint8_t>& bytes, const void* object) const;          // appends nothing
    // Reads the payload of size bytes at data + offset; never reads outside it, and leaves the value
    // unchanged when no complete value is there.
    virtual void FromBinary(const uint8_t* data, uint64_t offset, uint64_t size, void* object) const;
    virtual void ToText(qzstring& text, const void* object) const; // appends nothing
    // Resolves text written for element index (0 for single values); false with the context's error
    // text set when the text names nothing usable. Default false.
    virtual bool Link(void* object, const qzstring& text, qzlink_context& context, uint64_t index) const;
    virtual void FromText(void* object, const qzstring& text) const; // nothing
    // This member is the source: binds the input record of inputMember in inputObject to read it.
    virtual void ConnectInput(void* object, const qzmemberbase& inputMember, void* inputObject) const;
    virtual void ConnectGraphics(void* object) const; // nothing
    virtual qztyped_pointer CreateElementByName(const qzstring_u8& typeName, const qzstring_u8& elementName) const;
    virtual qztyped_pointer CreateElementById(void* object, uint64_t typeId) const;
    virtual qztyped_pointer ReservedPairSlot() const;         // {null, null}, unnamed slot
    virtual void* AppendNew(void* object) const;              // null
    virtual void Clear(void* object) const;                   // nothing
    virtual void Reserve(void* object, uint64_t count) const; // nothing
    virtual uint64_t GetListCount(const void* object) const;  // 0
    virtual qztyped_pointer CreateObjectById(void* object, uint64_t typeId) const;
    virtual qztyped_pointer CreateObjectByName(void* object, const qzstring_u8& typeName) const;
    virtual qztyped_pointer GetPointee(void* object) const;
    // Binds the record (a qzgetinput, or a qzsetoutput) to this member of object when wanted is this
    // member's value type; false and the record unchanged otherwise.
    virtual bool ConnectInputIfType(void* object, void* inputRecord, const qztype* wanted) const;
    virtual bool ConnectOutputIfType(void* object, void* outputRecord, const qztype* wanted) const;
    virtual bool IsComposite() const; // an embedded object or a list or array of them
    virtual bool IsList() const;
    virtual bool IsArray() const;
    virtual bool IsPointer() const; // owned pointer to a dynamically typed object; no kind answers true
    virtual bool IsNotSaved() const;
    virtual bool IsLink() const;

    // Not one of the fixed operations: the class (or value type) an object must be of, or derive from, to be
    // stored in this reference or reference array; null for members that are no typed reference.
    virtual const qztype* GetReferenceTarget() const;
    // Not one of the fixed operations: the name hashes of the inputs of its own object that this published output
    // reads whenever it is read (a sum its two addends); empty for an output that is the object's state. The
    // linker follows them to refuse an input link that would make an input read itself.
    virtual std::span<const uint64_t> GetInputsRead() const;

    const qzstring_view& GetName() const { return m_Name; }

    uint64_t GetNameHash() const { return m_Name.hash.value; }

    uint32_t GetFlags() const { return m_Flags; }

private:
    qzstring_view m_Name; // a literal
    uint32_t m_Flags = 0;
};

// Leaves the error text of a failed link in the context: the member's name, one blank and the link text.
void qzmember_SetLinkError(const qzmemberbase& member, qzlink_context& context, const qzstring& text);
