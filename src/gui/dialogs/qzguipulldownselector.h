#pragma once
#include "gui/widgets/qzguiselectorframe.h"

class qzguitext;

// One entry of a pull-down: a left column (check mark or icon), its text and a right column (key name). A selector
// frame with its own look. Owned by its pull-down; render thread.
class qzguipulldownselector : public qzguiselectorframe
{
public:
    explicit qzguipulldownselector(int entryMode);

    std::string_view GetTypeName() const override { return "qzguipulldownselector"; }

    const qzguiskin& GetSkin() const override;

    // The text of the right column: a key name, or a note on why the entry is off. Nothing on an entry without one.
    void SetNote(const qzstring& note);
    const qzstring& GetNote() const;

    void SetNoteItem(qzguitext* item) { m_Note = item; }

private:
    qzguitext* m_Note = nullptr; // in the right column; none for caption lines
};
