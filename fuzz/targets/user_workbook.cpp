// Fuzz entry: the workbook reader of the fake user import (minizip and QXmlStreamReader over an
// uploaded .xlsx), which takes any bytes an upload carries. A small unpacked-size limit keeps
// each run short; the reader's own refusals are its answer.

#include "fuzz_input.h"
#include "support/user_workbook.h"

#include <cstddef>
#include <cstdint>

int fuzzUserWorkbook(const uint8_t *data, size_t size)
{
    using namespace vardek;
    constexpr qint64 limit = 1 << 20;
    try {
        const test::WorkbookSheet sheet = test::readWorkbook(fuzz::bytes(data, size), limit);
        for (const test::WorkbookRow &row : sheet.rows) {
            VARDEK_FUZZ_CHECK(row.row >= 1 && row.row <= test::kWorkbookMaxRows);
            VARDEK_FUZZ_CHECK(row.cells.size() <= test::kWorkbookMaxColumns);
        }
    } catch (const test::WorkbookError &) {
    }
    return 0;
}
