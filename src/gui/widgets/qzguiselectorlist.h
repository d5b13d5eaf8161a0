#pragma once
#include "gui/widgets/qzguilist.h"

#include <cstdint>

class qzguiselectablegroup;
class qzguiselectorframe;

// A list of selector frames with the selection group they share: AddChild wraps each item in a new entry of the
// list's entry mode. The group's change 36 reaches the list's bindings as the list's 36, with the group as
// parameter; 55 and 56 sent to the list go to the group. Owns its entries and its group (an attached child, not
// laid out, that clearing keeps); owned by its frame. Render thread only.
class qzguiselectorlist : public qzguilist
{
public:
    // Any list mode; the group gets the selection mode and navigation style 0.
    qzguiselectorlist(int listMode, int selectionMode, int entryMode);
    ~qzguiselectorlist() override;

    std::string_view GetTypeName() const override { return "qzguiselectorlist"; }

    void OnSelectAll() override;
    void OnSelectNone() override;
    // Wraps the item (placed in the entry by code, margin and weight) in a new selector frame and adds that with
    // AddEntry, placement 12, no margin.
    void AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight) override;
    // Deletes the entries and the other laid-out children, keeps the group, emptied.
    void Clear() override;

    // Makes the frame a member of the group and lays it out with weight 1, with the entry drag mode; in list
    // mode 0 it takes its natural width (sizing 2/4).
    virtual void AddEntry(qzguiselectorframe* frame, int code, const qzguimargin& margin);

    qzguiselectablegroup* GetGroup() const { return m_Group; }

    int32_t GetSelectionMode() const { return m_SelectionMode; }

    int32_t GetEntryMode() const { return m_EntryMode; }

    int32_t GetEntryDragMode() const { return m_EntryDragMode; }

    void SetEntryDragMode(int32_t mode) { m_EntryDragMode = mode; }

private:
    int32_t m_EntryDragMode = 0; // given to every entry added
    int32_t m_SelectionMode = 1;
    int32_t m_EntryMode = 0;                 // of the entries AddChild makes
    qzguiselectablegroup* m_Group = nullptr; // an attached child: deleted with the list
};
