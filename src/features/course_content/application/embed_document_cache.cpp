#include "features/course_content/application/course_content_providers.h"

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

} // namespace vardek::course_content
