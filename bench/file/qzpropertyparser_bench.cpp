/*
 * Times parsing a generated definition text into part objects. MakeDefinition builds the text
 * once; on every pass a new parser is given a model handler, which works with a qzbench_nullowner
 * that keeps the created parts and ignores their property values. Since the owner's setters are
 * empty, its share of the time is little more than storing and deleting parts.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztype.h"
#include "file/qzpropertyhandler_model.h"
#include "file/qzpropertyhandler_owner.h"
#include "file/qzpropertyparser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
class qzbench_defpart
{
public:
    QZ_DECLARE_TYPE(qzbench_defpart, void, "qzbench_defpart");
    virtual ~qzbench_defpart() = default;

    double m_Mass = 0.0;
    double m_Span = 0.0;
    double m_Chord = 0.0;
};

void qzbench_defpart::DeclareMembers(qztype& type)
{
    // The three names are the ones MakeDefinition writes in its property blocks.
    type.AddMember(qzmember_Declare("Mass", &qzbench_defpart::m_Mass));
    type.AddMember(qzmember_Declare("Span", &qzbench_defpart::m_Span));
    type.AddMember(qzmember_Declare("Chord", &qzbench_defpart::m_Chord));
}

QZ_REGISTER_TYPE(qzbench_defpart);

// Creates the parts and drops every text.
class qzbench_nullowner : public qzpropertyhandler_owner
{
public:
    ~qzbench_nullowner() override
    {
        for (const qztyped_pointer& part : m_Parts)
        {
            // The list holds untyped addresses, so this cast is right only while every part is a
            // qzbench_defpart. The owner deletes what AppendComponent was given, so nothing else
            // may.
            delete static_cast<qzbench_defpart*>(part.object);
        }
    }

    int32_t GetMode() const override { return m_Mode; }

    void SetMode(int32_t mode) override { m_Mode = mode; }

    // The only root that names a class; the generated text holds nothing but parts of this class
    // in its section.
    const qztype* GetComponentRoot() const override { return &qztype::Get<qzbench_defpart>(); }

    const qztype* GetGraphicsRoot() const override { return nullptr; }

    const qztype* GetSoundRoot() const override { return nullptr; }

    void SetCurrentComponent(const qztyped_pointer&) override {}

    void SetCurrentGraphics(const qztyped_pointer&) override {}

    void SetCurrentSound(const qztyped_pointer&) override {}

    void AppendComponent(const qztyped_pointer& object) override { m_Parts.PushBack(object); }

    void AppendGraphics(const qztyped_pointer&) override {}

    void AppendSound(const qztyped_pointer&) override {}

    void SetComponentProperty(void*, const qztype&, const qzstring&, const qzstring&) override {}

    void SetGraphicsProperty(void*, const qztype&, const qzstring&, const qzstring&) override {}

    void SetControlsProperty(void*, const qztype&, const qzstring&, const qzstring&) override {}

    void SetSoundProperty(const qzstring&, const qzstring&) override {}

private:
    int32_t m_Mode = 0;
    qzlist<qztyped_pointer, 8> m_Parts;
};

// 2,000 parts of nine property blocks each, about 2 MB: the size of a large model's definition.
qzstring MakeDefinition()
{
    const char* names[] = {"Mass", "Span", "Chord"};
    std::string text = "<[file][][]\n    <[section][dynamics][]\n";
    for (int part = 0; part < 2000; ++part)
    {
        text += "        <[qzbench_defpart][part" + std::to_string(part) + "][qzbench_defpart]\n";
        for (int property = 0; property < 9; ++property)
        {
            // Each name comes three times per part, and the numbers run on from part to part: part
            // 1, property 4 writes Span with 13.125.
            text += "            <[float64][" + std::string(names[property % 3]) + "][" +
                    std::to_string(part * 9 + property) +
                    ".125 // a value padded with a long comment text for the definition reader]>\n";
        }
        text += "        >\n";
    }
    text += "    >\n>\n";
    qzstring wide;
    wide.Reserve(text.size());
    for (const char c : text)
    {
        // The generated text is plain ASCII, so each byte widens to one UTF-16 unit unchanged.
        wide.AppendChar(static_cast<char16_t>(c));
    }
    return wide;
}

void qzpropertyparser_ParseText(benchmark::State& state)
{
    const qzstring text = MakeDefinition();
    for (auto _ : state)
    {
        // Declared before the parser and so destroyed after it, which keeps it alive for as long
        // as the parser exists. A new one on every pass stops parts from piling up; deleting them
        // is timed too.
        qzbench_nullowner owner;
        qzpropertyparser parser;
        parser.Push(qzmemory_Create<qzpropertyhandler_model>(parser, owner));
        benchmark::DoNotOptimize(parser.ParseText(text, qzstring_path("bench.qzd")));
    }
    // Counts each character as one byte, although the wide text takes two.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.GetLength()));
    // 2,000 parts and their 18,000 properties; the file and section blocks are left out.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 20000);
}
} // namespace

BENCHMARK(qzpropertyparser_ParseText)->Unit(benchmark::kMillisecond);
