#include "SyncFields.h"

#include "SyncedObject.h"
#include "model/TodoPreferences.h"
#include "platform/Rtf.h"

#include <QHash>
#include <vector>

namespace SyncFields {

namespace {

struct Table
{
    // groups and texts run in parallel: entry i of texts says whether group i holds text.
    // groupOfKey is the reverse lookup, and keys lists the fields of all groups in table order.
    std::vector<QStringList> groups;
    std::vector<bool> texts;
    QHash<QString, int> groupOfKey;
    QStringList keys;

    Table(std::vector<QStringList> g, std::vector<bool> t)
        : groups(std::move(g))
        , texts(std::move(t))
    {
        // Reads the member and not the parameter, which has been moved from by now.
        for (size_t i = 0; i < groups.size(); ++i)
            for (const QString &key : groups[i]) {
                groupOfKey.insert(key, int(i));
                keys.append(key);
            }
    }
};

enum TodoGroup { TText, TComments, TColor, TCompletion, TPriority, TReminder, TDue, TRepeat, TOccurrences,
                 TPosition, TCollapsed, TNeighbours, TDates, TodoGroupCount };

const Table &todoTable()
{
    // Built once, on the first call, and kept until the program ends, so references handed out by
    // keys and keysOfGroup stay valid.
    static const Table table(
        {
            {QStringLiteral("text")},
            {QStringLiteral("comments")},
            {QStringLiteral("customTextColor")},
            {QStringLiteral("completed"), QStringLiteral("completionDate")},
            {QStringLiteral("priority")},
            {QStringLiteral("reminderEnabled"), QStringLiteral("reminderTime"), QStringLiteral("reminderDaysBeforeDue")},
            {QStringLiteral("dueDate"), QStringLiteral("hasDueDate"), QStringLiteral("showBeforeDue")},
            {QStringLiteral("repeating"), QStringLiteral("repeatRule"), QStringLiteral("repeatingStartDate"),
             QStringLiteral("repeatingEndDate"), QStringLiteral("repeatingCount"), QStringLiteral("repeatEndsByOccurences"),
             QStringLiteral("repeatForever"), QStringLiteral("repeatingParentGuid")},
            {QStringLiteral("repeatingCreated"), QStringLiteral("repeatLastOccurenceCreated")},
            // A todo's list and parent go together: one move, never half of two.
            {QStringLiteral("listGuid"), QStringLiteral("parentGuid")},
            {QStringLiteral("collapsed")},
            {QStringLiteral("rememberedNeighbours")},
            // The zone a todo's dates are read in is kept from where they were first set.
            {QStringLiteral("creationDate"), QStringLiteral("lastModified"), QStringLiteral("timeZone")},
        },
        {true, true, false, false, false, false, false, false, false, false, false, false, false});
    return table;
}

// A list's sync form: neither its window's place on this computer's screens, nor whether it is
// shown here, nor a background image from this computer's disk travels.
const Table &listTable()
{
    // The four frame_ keys share group 0, so a change to one of them makes the whole group differ.
    // The title, group 9, is the one marked as text.
    static const Table table(
        {
            {QStringLiteral("frame_x"), QStringLiteral("frame_y"), QStringLiteral("frame_w"), QStringLiteral("frame_h")},
            {QStringLiteral("translucent")},
            {QStringLiteral("floating")},
            {QStringLiteral("rolledUp")},
            {QStringLiteral("hideCompleted")},
            {QStringLiteral("showRepeating")},
            {QStringLiteral("backgroundColor")},
            {QStringLiteral("customFont")},
            {QStringLiteral("fontColor")},
            {QStringLiteral("title")},
            {OrderKey},
        },
        {false, false, false, false, false, false, false, false, false, true, false});
    return table;
}

// Every preference but the user's default font and the two global shortcuts, each on its own.
const Table &preferencesTable()
{
    static const Table table = [] {
        // Groups are numbered in the order of knownKeys with the three exceptions left out, so a
        // change to that list can shift the numbers.
        std::vector<QStringList> groups;
        for (const QString &key : TodoPreferences::knownKeys())
            if (key != QLatin1String("userDefinedDefaultFont") && key != QLatin1String("shortcutShowHideLists")
                && key != QLatin1String("shortcutAddTask"))
                groups.push_back({key});
        // Sized while groups still has its contents, since the next line moves them away.
        std::vector<bool> texts(groups.size(), false);
        return Table(std::move(groups), std::move(texts));
    }();
    return table;
}

const Table &table(Kind kind)
{
    switch (kind) {
    case Kind::List:
        return listTable();
    case Kind::Todo:
        return todoTable();
    case Kind::Preferences:
        break;
    }
    return preferencesTable();
}

// A text without what completing a todo puts on it.
RichText withoutCompletionStyle(RichText text)
{
    // Clears the colour along with the strike-through, so texts that differ just in these compare
    // as equal in sameText.
    text.modifyFormat(0, -1, [](RichTextFormat &format) {
        format.strikeThrough = false;
        format.foreground.reset();
    });
    return text;
}

// Bytes are read as RTF and a string is taken as plain text. A value of another type, an invalid
// one included, gives no text.
std::optional<RichText> richTextOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return rtf::read(value.toByteArray());
    if (value.typeId() == QMetaType::QString)
        return RichText(value.toString());
    return std::nullopt;
}

// Whether a text that names no font, given that of the other where it names none (as a todo made
// by sync, or shown, takes its list's font), is the other.
bool sameWithFontGiven(RichText fontless, const RichText &other)
{
    if (fontless.text() != other.text() || other.runs().isEmpty())
        return false;
    // The font is borrowed from the other text's first run alone, so a text that changes font
    // partway does not match one that names none.
    const RichTextFormat &font = other.runs().first().format;
    bool given = false;
    fontless.modifyFormat(0, -1, [&](RichTextFormat &format) {
        if (format.fontFamily.isEmpty() && !font.fontFamily.isEmpty()) {
            format.fontFamily = font.fontFamily;
            // Bold and italic are taken over only together with the family, and what the text
            // already had is kept.
            format.bold = format.bold || font.bold;
            format.italic = format.italic || font.italic;
            given = true;
        }
        if (format.fontSize <= 0 && font.fontSize > 0) {
            format.fontSize = font.fontSize;
            given = true;
        }
    });
    // Without a borrowed font the answer is false, since sameText has already compared the two as
    // they are. A text with no family and size 0 matches the same words in a named font at size 12
    // once both are filled in.
    return given && fontless == other;
}

bool sameText(const QVariant &a, const QVariant &b)
{
    // Comes first so that two missing values, or two identical ones that cannot be read as text,
    // count as the same. Past this point both must be readable.
    if (sameValue(a, b))
        return true;
    const auto textA = richTextOf(a);
    const auto textB = richTextOf(b);
    if (!textA || !textB)
        return false;
    const RichText plainA = withoutCompletionStyle(*textA);
    const RichText plainB = withoutCompletionStyle(*textB);
    // A font given where the text named none changes none of its words.
    return plainA == plainB || sameWithFontGiven(plainA, plainB) || sameWithFontGiven(plainB, plainA);
}

} // namespace

int groupCount(Kind kind)
{
    return int(table(kind).groups.size());
}

int keptGroup(Kind kind)
{
    return groupCount(kind);
}

int stampGroupCount(Kind kind)
{
    return groupCount(kind) + 1;
}

// Keeps the order and any duplicates. No guids give an empty list, which sameValue still tells
// apart from a missing value.
QVariant orderValue(const QStringList &guids)
{
    QVariantList value;
    value.reserve(guids.size());
    for (const QString &guid : guids)
        value.append(guid);
    return value;
}

// Gives -1 for a key that is in no group of this kind.
int groupOf(Kind kind, const QString &key)
{
    return table(kind).groupOfKey.value(key, -1);
}

const QStringList &keysOfGroup(Kind kind, int group)
{
    // at() throws for a number out of range, and a negative one becomes a huge index and throws
    // too, so a -1 from groupOf must be caught before this call.
    return table(kind).groups.at(size_t(group));
}

const QStringList &keys(Kind kind)
{
    return table(kind).keys;
}

bool isTextGroup(Kind kind, int group)
{
    const Table &t = table(kind);
    // Unlike keysOfGroup this accepts any number, and answers false for -1 or for keptGroup.
    return group >= 0 && size_t(group) < t.texts.size() && t.texts[size_t(group)];
}

// These hand out the numbers of the enum, which is not visible outside this source: 0, 1, 3 and 9.
int todoTextGroup() { return TText; }
int todoCommentsGroup() { return TComments; }
int todoCompletionGroup() { return TCompletion; }
int todoPositionGroup() { return TPosition; }

QVariantMap syncedFields(Kind kind, const QVariantMap &dictionary)
{
    QVariantMap fields;
    for (const QString &key : keys(kind)) {
        // A key the dictionary lacks stays absent and is not filled with an empty value, so a
        // comparison can still tell the two apart.
        const auto it = dictionary.constFind(key);
        if (it != dictionary.cend())
            fields.insert(key, it.value());
    }
    return fields;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (a.typeId() == QMetaType::QVariantMap || b.typeId() == QMetaType::QVariantMap) {
        if (a.typeId() != b.typeId())
            return false;
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        if (ma.size() != mb.size())
            return false;
        // With equal sizes, finding each key of a in b proves that the key sets match. The
        // contains test is needed because value() gives an invalid variant for a missing key,
        // which would equal a key stored with an invalid value.
        for (auto it = ma.cbegin(); it != ma.cend(); ++it)
            if (!mb.contains(it.key()) || !sameValue(it.value(), mb.value(it.key())))
                return false;
        return true;
    }
    return SyncedObject::valuesEqual(a, b);
}

bool sameGroupValue(Kind kind, int group, const QVariantMap &a, const QVariantMap &b)
{
    const bool texts = kind == Kind::Todo && (group == TText || group == TComments);
    for (const QString &key : keysOfGroup(kind, group)) {
        // A key missing from both maps gives two invalid values and counts as equal, and one
        // missing from a single map makes the group differ.
        const QVariant va = a.value(key), vb = b.value(key);
        if (texts ? !sameText(va, vb) : !sameValue(va, vb))
            return false;
    }
    return true;
}

QString plainTextOf(const QVariant &value)
{
    if (const auto text = richTextOf(value))
        return text->text();
    // Reached when the value is neither a string nor readable RTF. An invalid value gives an empty
    // string.
    return value.toString();
}

} // namespace SyncFields
