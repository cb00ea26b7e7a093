// Text import: any file content becomes todos of a list as importing a text file makes them;
// the pieces cover the text in order and the todos save.

#include "model/QuiloraData.h"
#include "model/TodoDataController.h"
#include "model/TodoImportText.h"
#include "model/TodoListData.h"

#include "FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzing::application("fuzz_import");
    static TodoDataController *controller = new TodoDataController();

    const QByteArray bytes = fuzzing::input(data, size);
    bool invalid = false;
    const QString text = TodoImportText::decodeTextFile(bytes, &invalid);
    qsizetype end = 0;
    for (const TodoImportText::Piece &piece : TodoImportText::piecesOf(text)) {
        if (piece.start < end || piece.length <= 0 || piece.start + piece.length > text.size())
            std::abort();
        end = piece.start + piece.length;
    }
    const auto list = controller->database()->createNewTodoList();
    controller->importTasks(RichText(text), *list);
    if (list->saveToDictionary().isEmpty())
        std::abort();
    controller->database()->deleteTodoList(*list);
    return 0;
}
