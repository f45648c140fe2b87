#include "features/course_content/application/course_content_providers.h"

#include "core/state/session_scope.h"

namespace vardek::course_content {

namespace {
int embedCacheGeneration = 0;
} // namespace

void clearHotlinkedEmbedDocumentCache()
{
    ++embedCacheGeneration;
}

int hotlinkedEmbedCacheGeneration()
{
    return embedCacheGeneration;
}

// The embedded player pages go with the session, between the lessons and the document headers.
const state::SessionHook clearEmbedCacheOnSessionChange{state::session_rank::coursePlayer + 4,
                                                        "clearHotlinkedEmbedDocumentCache",
                                                        [](state::Container &) { clearHotlinkedEmbedDocumentCache(); }};

} // namespace vardek::course_content
