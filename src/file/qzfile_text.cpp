// The text form of chunk files: nested blocks "<[type][name][value] children >", read into the chunk tree.
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qzfile.h"
#include "file/qzfile_chunk.h"
#include "file/qztree.h"

namespace
{
// Blanks "//" comments outside bracket fields in place. A line break ends a comment and resets the depth,
// so a stray "]" only suspends comments until a comment's line ends; "//" inside a field (a path, an
// address) is kept.
void BlankComments(qzstring& text)
{
    char16_t* t = text.GetData();
    const uint64_t n = text.GetLength();
    int64_t depth = 0;
    bool inComment = false;
    for (uint64_t k = 0; k < n; ++k)
    {
        if (inComment)
        {
            if (t[k] == u'\n' || t[k] == u'\r')
            {
                inComment = false;
                depth = 0;
            }
            else
            {
                t[k] = u' ';
            }
            continue;
        }
        if (t[k] == u'[')
        {
            ++depth;
        }
        else if (t[k] == u']')
        {
            --depth;
        }
        if (depth == 0 && t[k] == u'/' && k + 1 < n && t[k + 1] == u'/')
        {
            t[k] = u' ';
            inComment = true;
        }
    }
}

uint64_t SkipTo(const qzstring& text, uint64_t i, char16_t unit)
{
    while (i < text.GetLength() && text[i] != unit)
    {
        ++i;
    }
    return i;
}

// The bracket field at i (when text[i] is "["): its content, brackets nesting, goes to content; answers the
// position after the field. A field cut off by the end of the text loses its last unit.
uint64_t ReadField(const qzstring& text, uint64_t i, qzstring& content)
{
    content.Clear();
    const uint64_t n = text.GetLength();
    if (i >= n || text[i] != u'[')
    {
        return i;
    }
    uint64_t j = i;
    int64_t depth = 0;
    do
    {
        if (text[j] == u'[')
        {
            ++depth;
        }
        else if (text[j] == u']')
        {
            --depth;
        }
        ++j;
    } while (depth > 0 && j < n);
    // The scanned units are [i, j); the content lies strictly between the first and the last of them.
    if (j - i > 2)
    {
        content.AppendRaw(text.GetData() + i + 1, j - i - 2);
    }
    return j;
}
} // namespace

qzfile_chunkref qzfile::LoadText(const qzstring& path)
{
    Clear();
    if (qzsysfile_ReadTextFile(path, m_Text) <= 0)
    {
        m_Text.Release();
        return {nullptr, nullptr};
    }
    BlankComments(m_Text);
    m_TextTooDeep = false;
    const uint64_t used = ParseTextBlock(0, {nullptr, this});
    m_Text.Release();
    if (used == 0)
    {
        if (m_TextTooDeep)
        {
            qzsysdebug::Debug(true, "qzfile", "(chunk text file '%s' nested too deeply)\n", path);
        }
        else
        {
            qzsysdebug::Debug(true, "qzfile", "(chunk text file '%s' holds no block)\n", path);
        }
        Clear();
        return {nullptr, nullptr};
    }
    return {m_Tree.root, this};
}

uint64_t qzfile::ParseTextBlock(uint64_t start, const qzfile_chunkref& parent)
{
    uint64_t depth = 0;
    for (const qztree_node* above = parent.node; above != nullptr; above = above->parent)
    {
        ++depth;
    }
    return ParseTextBlockAt(start, parent.node, depth);
}

uint64_t qzfile::ParseTextBlockAt(uint64_t start, qztree_node* parent, uint64_t depth)
{
    const qzstring& t = m_Text;
    const uint64_t n = t.GetLength();
    uint64_t i = SkipTo(t, start, u'<');
    if (i >= n)
    {
        return 0;
    }
    // Blocks recurse: a hostile nest must not exhaust the stack.
    if (depth >= kMaxDepth)
    {
        m_TextTooDeep = true;
        return 0;
    }
    i = SkipTo(t, i, u'[');

    qzstring field;
    i = ReadField(t, i, field);
    qzfile_chunk* chunk = CreateChunk(GetTypeId(field));
    if (chunk == nullptr)
    {
        return 0;
    }
    qztree_node* node = qztree::AppendChild(m_Tree, parent, chunk);
    if (node == nullptr)
    {
        delete chunk;
        return 0;
    }
    // A block with fewer than three fields takes the missing ones from the text that follows it.
    i = ReadField(t, SkipTo(t, i, u'['), field);
    chunk->m_NameId = GetNameId(field);
    i = ReadField(t, SkipTo(t, i, u'['), field);
    chunk->ReadText(field);
    chunk->m_ChildrenRead = 1;

    while (i < n && t[i] != u'>')
    {
        if (t[i] == u'<')
        {
            const uint64_t used = ParseTextBlockAt(i, node, depth + 1);
            if (used == 0)
            {
                return 0;
            }
            i += used;
        }
        else
        {
            ++i;
        }
    }
    // A block without its ">" runs to the end of the text, and so does every block around it.
    return (i < n ? i : n) - start + 1;
}
