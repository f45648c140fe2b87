#pragma once

// Demo data of the course authoring: a draft course ("course-050") whose sections hold a lesson of
// every kind, with stored PDF and PowerPoint documents (served by DocumentsModule under their
// object keys), a PDF of the older site, a video lesson without its player address, and earlier
// versions of the text lesson; and a shared library: three sections linked into "course-002",
// "course-004" and "course-007" (under the card "Workplace essentials", which the first two
// hold), with earlier versions and a lesson placed in two of them, and three sections no course
// links yet. Added after the content, documents and older-site modules.

#include "support/fake_provider_service.h"

namespace vardek::test {

class CourseContentModule;

class AuthoringDemoModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &) override {}
    void seedDemoData(FakeProviderService &service) override;

private:
    static void seedSharedLibrary(CourseContentModule &content);
};

} // namespace vardek::test
