// The database load path: any bytes, read as the program reads its database file (part by part,
// tolerating damaged values), must give a model that saves and reads back, and never crash,
// hang or grow without bound.

#include "model/QuiloraData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include "FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzing::application("fuzz_database");
    static TodoPreferences *preferences = new TodoPreferences();
    Q_UNUSED(preferences);

    const QByteArray bytes = fuzzing::input(data, size);
    plist::DeferredReader reader;
    reader.setTolerant(true);
    if (!reader.open(bytes))
        return 0;
    QuiloraData database;
    database.loadFromDeferredReader(reader);

    // What was loaded saves, and the saved file loads to the same lists.
    const QByteArray saved = plist::writeBinary(database.saveToDeferredDictionary());
    if (saved.isEmpty())
        std::abort();
    plist::DeferredReader again;
    if (!again.open(saved))
        std::abort();
    QuiloraData reloaded;
    if (!reloaded.loadFromDeferredReader(again) || reloaded.lists().size() != database.lists().size())
        std::abort();
    return 0;
}
