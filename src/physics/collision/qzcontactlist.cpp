/*
 * Stores contact copies up to a fixed cap and reports a full list so callers stop.
 */
#include "physics/collision/qzcontactlist.h"

bool qzcontactlist::AddContact(const qzcontact& contact)
{
    if (m_Contacts.count >= kMaxContacts)
    {
        return true;
    }
    m_Contacts.PushBack(contact);
    return m_Contacts.count >= kMaxContacts;
}

void qzcontactlist::Clear()
{
    m_Contacts.Clear();
    m_Partner = nullptr;
}
