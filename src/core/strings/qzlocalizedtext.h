#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

#include <cstdint>

// One translatable text the user can see: the built-in English text and the text currently shown. Every
// entry lists itself in one process-wide registry, through which the language loader replaces current
// texts in place; display code reads GetText directly. Entries are globals made by static initialisation
// (QZ_LOCALIZED_TEXT); the registry has no lock, so entries are made and destroyed only on the start-up
// and exit thread, and texts change only on the start-up path before other threads read them.
class qzlocalizedtext
{
public:
    using list_type = qzlist<qzlocalizedtext*, 8>; // grows by capacity × 3/2 + 8

    // sourcePath is cut after its last "\\" or "/"; all four texts are zero-terminated.
    qzlocalizedtext(const char* sourcePath, const char* context, const char* key, const char16_t* defaultText);
    // Takes the five strings of other and registers this entry too; other stays registered until it dies.
    qzlocalizedtext(qzlocalizedtext&& other) noexcept;
    qzlocalizedtext(const qzlocalizedtext&) = delete;
    qzlocalizedtext& operator=(const qzlocalizedtext&) = delete;
    qzlocalizedtext& operator=(qzlocalizedtext&&) = delete;
    // Removes the first occurrence from the registry; the entries behind it keep their order.
    ~qzlocalizedtext();

    static qzlocalizedtext ConstructMove(qzlocalizedtext& other);

    // The live entries in registration order (static initialisation order). Readers that change entries
    // while walking take a copy.
    static list_type& GetList();
    // English: every entry shows its built-in text again.
    static void ResetAllToDefault();

    void SetText(const qzstring& text) { m_Text.Assign(text); }

    const qzstring& GetText() const { return m_Text; }

    const qzstring& GetDefaultText() const { return m_DefaultText; }

    const qzstring& GetSourceFile() const { return m_SourceFile; }

    const qzstring& GetContext() const { return m_Context; }

    const qzstring& GetKey() const { return m_Key; }

private:
    qzstring m_Text;        // shown; replaced by the language loader
    qzstring m_DefaultText; // built in, never changed after construction
    qzstring m_SourceFile;  // file part of the defining source's path, extension included
    qzstring m_Context;     // grouping name, as a rule the defining class or source file
    qzstring m_Key;         // identifier within the context; not unique
};

// One file-local entry: QZ_LOCALIZED_TEXT(s_NoKeyText, "simview", "NoKeyText", "No key assigned");
// The text is a plain literal and may hold any UTF-8 character.
#define QZ_LOCALIZED_TEXT(Name, Context, Key, Text) static qzlocalizedtext Name(__FILE__, Context, Key, u"" Text)
