#include "app/TodoUIController.h"
#include "app/UndoReplay.h"
#include "model/QuiloraPatch.h"

#include <gtest/gtest.h>

// Without a database there is nothing to put back: a record of any kind is a no-op, not a crash.
TEST(UndoReplayClass, WithoutADatabaseEveryRecordIsANoOp)
{
    TodoUIController controller;
    UndoReplay replay(controller);
    for (const qint32 operation : {qint32(QuiloraPatch::TodoDeletion), qint32(QuiloraPatch::ListAddition),
                                   qint32(QuiloraPatch::ListFontChange), qint32(0), qint32(9999)}) {
        const auto record = QuiloraPatch::patch();
        record->setOperation(operation);
        replay.replay(*record);
        EXPECT_EQ(record->operation(), operation) << "the record is never changed";
    }
    EXPECT_EQ(controller.listWindowCount(), 0);
}
