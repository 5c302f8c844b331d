// Memory blocks: zero-filled, freed by type, and the console lines of refused requests.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "render/MemObject.h"

namespace prasket::test {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The captured console text without the warning a sanitizer's allocator writes when it refuses a
// request itself ("==<pid>==WARNING: AddressSanitizer failed to allocate ..."): only our lines count.
std::string withoutSanitizerLines(const std::string& text)
{
    // Lines are kept together with their newline, so what remains can be compared exactly with the
    // expected text.
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline makes find answer npos. Taking the minimum with size - 1
        // before adding 1 keeps that from wrapping round to 0 and looping for ever. A
        // five-character text with its newline at index 2 gives the ends 3 and then 5.
        const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        const std::string line = text.substr(start, end - start);
        // A line is dropped only if it has both marks; one that merely starts with == stays and
        // shows up in the comparison.
        if (!(line.rfind("==", 0) == 0 && line.find("Sanitizer") != std::string::npos)) kept += line;
        start = end;
    }
    return kept;
}

bool allZero(const void* block, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

TEST(MemoryFunctions, BlocksComeZeroFilledAndFreeSilently)
{
    CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        // A reused heap block must be cleared again, so dirty it before freeing.
        void* heap = MemAlloc(4096);
        ASSERT_NE(heap, nullptr);
        EXPECT_TRUE(allZero(heap, 4096));
        std::memset(heap, 0xAB, 4096);
        MemFree(heap);
    }
    // 10000 is no multiple of a 4096-byte page, so this request ends partway through one.
    void* pages = VMemAlloc(10000);
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(allZero(pages, 10000));
    VMemFree(10000, pages);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(MemoryFunctions, RefusedRequestsLogOneConsoleLineEach)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* line;
    };
    // A size of 0 is refused silently on the heap, and a size of 0 with a non-null address gets
    // the same line as a null one. 1 << 62 is the 4611686018427387904 printed in the two lines for
    // oversized requests.
    const Case cases[] = {
        {"heap size 0", [] { EXPECT_EQ(MemAlloc(0), nullptr); }, ""},
        {"heap null", [] { MemFree(nullptr); }, ">> ERROR: Can't free a NULL pointer!\n"},
        {"pages null", [] { VMemFree(4096, nullptr); }, ">> ERROR: Can't free a NULL vm pointer!\n"},
        {"pages size 0", [] { VMemFree(0, reinterpret_cast<void*>(4096)); },
         ">> ERROR: Can't free a NULL vm pointer!\n"},
        {"pages too large", [] { EXPECT_EQ(VMemAlloc(size_t(1) << 62), nullptr); },
         ">> ERROR: Failed to allocate vm memory of size = 4611686018427387904\n"},
        {"heap too large", [] { EXPECT_EQ(MemAlloc(size_t(1) << 62), nullptr); },
         ">> ERROR: Failed to allocate memory of size = 4611686018427387904\n"},
        {"unmapping a misaligned address", [] { VMemFree(4096, reinterpret_cast<void*>(1)); },
         ">> ERROR: Failed to deallocate vm memory of size = 4096\n"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each row keeps one row's output out of the next; the row with an
        // empty line demands silence.
        CaptureStderr();
        c.call();
        EXPECT_EQ(withoutSanitizerLines(GetCapturedStderr()), c.line) << c.what;
    }
}

TEST(MemObject, HoldsAZeroFilledBlockOfEitherType)
{
    // 7 goes in beside the two named types and has to give a usable block as well.
    for (int32_t type : {int32_t(kMemoryTypeVirtual), int32_t(kMemoryTypeHeap), int32_t(7)}) {
        CaptureStderr();
        {
            // The inner scope destroys the block before the capture is read, so a complaint from
            // its release would be seen too.
            MemObject block(type, 300);
            ASSERT_TRUE(block.isPointerValid()) << type;
            EXPECT_TRUE(allZero(block.pointer(), 300));
            std::memset(block.pointer(), 1, 300);  // the whole requested size is usable
        }
        EXPECT_EQ(GetCapturedStderr(), "") << type;
    }
}

TEST(MemObject, EmptyBlockIsInvalidAndItsReleaseIsReported)
{
    struct Case {
        int32_t type;
        const char* lines;
    };
    // The heap block is refused silently and reports only its release; the virtual one reports the
    // refused allocation first, then the release.
    const Case cases[] = {
        {kMemoryTypeHeap, ">> ERROR: Can't free a NULL pointer!\n"},
        {kMemoryTypeVirtual,
         ">> ERROR: Failed to allocate vm memory of size = 0\n>> ERROR: Can't free a NULL vm pointer!\n"},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        {
            // The holder itself exists even when its block does not, so callers have to ask
            // isPointerValid and not just test the holder.
            auto block = MemObject::memoryWithType(c.type, 0);
            ASSERT_NE(block, nullptr);
            EXPECT_FALSE(block->isPointerValid());
            EXPECT_EQ(block->pointer(), nullptr);
        }
        EXPECT_EQ(GetCapturedStderr(), c.lines) << c.type;
    }
}

}  // namespace
}  // namespace prasket::test
