#pragma once
#include "core/memory/qzlist.h"
#include "physics/collision/qzcontact.h"

#include <cstdint>

class qzcontactsolver;

// The contacts of one record with the static scenery or with one other model's record (the partner). Owned by
// its contact record; compute thread only.
class qzcontactlist
{
public:
    static constexpr uint64_t kMaxContacts = 32;

    // Appends a copy unless 32 contacts are stored already. True when the list is full afterwards, so that the
    // caller stops adding.
    bool AddContact(const qzcontact& contact);

    // No contacts, no partner; the storage stays for the next evaluation.
    void Clear();

    void SetPartner(qzcontactsolver* partner) { m_Partner = partner; }

    qzcontactsolver* GetPartner() const { return m_Partner; }

    uint64_t GetCount() const { return m_Contacts.count; }

    uint64_t GetCapacity() const { return m_Contacts.capacity; }

    const qzcontact& operator[](uint64_t index) const { return m_Contacts[index]; }

    const qzcontact* begin() const { return m_Contacts.begin(); }

    const qzcontact* end() const { return m_Contacts.end(); }

private:
    qzlist<qzcontact, 4> m_Contacts;      // grows to capacity * 3 / 2 + 4
    qzcontactsolver* m_Partner = nullptr; // none for the static list
};
