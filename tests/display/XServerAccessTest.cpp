// Every kind of X server the tests start, Xvfb, Xorg's dummy and sway's
// Xwayland, admits only the clients the test gives its cookie: another
// program of the machine is refused whatever authority it holds (none, an
// empty file, another cookie), while a tool given the display's environment
// and the harness's own connection get in.
#include "CaseTable.h"
#include "DummyXorgServer.h"
#include "FileBytes.h"
#include "ScratchFolder.h"
#include "SwayDesktop.h"
#include "ToolRun.h"
#include "XAuthority.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A server of one kind, running while `server` lives.
struct Started {
    std::shared_ptr<void> server;
    XDisplayAccess display;
};

Started startXvfb(const ScratchFolder& scratch) {
    auto server =
        std::make_shared<XvfbServer>(scratch.file("xvfb.log"), scratch.file("xvfb.xauthority"));
    return {server, server->display()};
}

Started startDummyXorg(const ScratchFolder& scratch) {
    auto server = std::make_shared<DummyXorgServer>(scratch, DummyXorgServer::Monitor{1280, 1024},
                                                    DummyXorgServer::Monitor{1920, 1080});
    return {server, server->display()};
}

Started startXwayland(const ScratchFolder&) {
    auto desktop = std::make_shared<SwayDesktop>();
    return {desktop, desktop->xDisplay()};
}

struct ServerKind : NamedCase {
    Started (*start)(const ScratchFolder&);
};

const ServerKind kServers[] = {
    {{"Xvfb"}, startXvfb},
    {{"DummyXorg"}, startDummyXorg},
    {{"SwayXwayland"}, startXwayland},
};

// What another program's XAUTHORITY holds.
enum class Authority { kNoFile, kEmptyFile, kAnotherCookie };

struct Stranger : NamedCase {
    Authority authority;
    const char* refusal; // what Xlib says of the server's answer
};

const Stranger kStrangers[] = {
    {{"WithoutAuthorityFile"},
     Authority::kNoFile,
     "Authorization required, but no authorization protocol specified"},
    {{"WithEmptyAuthorityFile"},
     Authority::kEmptyFile,
     "Authorization required, but no authorization protocol specified"},
    {{"WithAnotherCookie"}, Authority::kAnotherCookie, "Invalid MIT-MAGIC-COOKIE-1 key"},
};

// xhost only asks whether and whom the server lets in.
constexpr const char* kAccessControlled =
    "access control enabled, only authorized clients can connect\n";

class OnServer {
protected:
    void start(const ServerKind& kind) { mStarted = kind.start(mScratch); }
    void keepFilesOnFailure() {
        if (::testing::Test::HasFailure()) {
            mScratch.keep();
        }
    }
    ToolRun xhost(const std::vector<std::string>& environment) {
        return runTool({"xhost"}, mScratch.path(), mScratch.path(), environment);
    }
    // The environment of a program that holds no cookie of this server.
    std::vector<std::string> strangersEnvironment(Authority authority) {
        std::vector<std::string> environment = {"DISPLAY=" + mStarted.display.name,
                                                "HOME=" + mScratch.file("home")};
        const std::string file = mScratch.file("stranger.xauthority");
        if (authority == Authority::kEmptyFile) {
            writeFileBytes(file, "");
        } else if (authority == Authority::kAnotherCookie) {
            XAuthority::writeCookieFile(file);
        }
        if (authority != Authority::kNoFile) {
            environment.push_back("XAUTHORITY=" + file);
        }
        return environment;
    }

    ScratchFolder mScratch{"viewer-x-access"};
    Started mStarted; // after the folder, which a server's files are in
};

class StrangerOnServer : public OnServer,
                         public ::testing::TestWithParam<std::tuple<ServerKind, Stranger>> {
protected:
    void SetUp() override { start(std::get<0>(GetParam())); }
    void TearDown() override { keepFilesOnFailure(); }
};

TEST_P(StrangerOnServer, IsRefused) {
    const Stranger& stranger = std::get<1>(GetParam());
    const ToolRun run = xhost(strangersEnvironment(stranger.authority));
    EXPECT_NE(run.status, 0) << "xhost got in: " << run.output;
    EXPECT_NE(run.errors.find(stranger.refusal), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, StrangerOnServer,
    ::testing::Combine(::testing::ValuesIn(kServers), ::testing::ValuesIn(kStrangers)),
    [](const ::testing::TestParamInfo<std::tuple<ServerKind, Stranger>>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

class Server : public OnServer, public ::testing::TestWithParam<ServerKind> {
protected:
    void SetUp() override { start(GetParam()); }
    void TearDown() override { keepFilesOnFailure(); }
};

TEST_P(Server, AdmitsAToolGivenTheDisplaysEnvironment) {
    const ToolRun run = xhost(mStarted.display.environment());
    ASSERT_TRUE(succeeded(run));
    EXPECT_EQ(run.output, kAccessControlled);
}

// The harness's own connection presents the cookie itself: this process's
// XAUTHORITY, which names an empty file here, is not asked.
TEST_P(Server, AdmitsTheHarnessConnectionGivenItsCookie) {
    const std::string empty = mScratch.file("empty.xauthority");
    writeFileBytes(empty, "");
    setenv("XAUTHORITY", empty.c_str(), 1);
    EXPECT_NO_THROW(XClient{mStarted.display});
    EXPECT_THROW(XClient(XDisplayAccess{mStarted.display.name, ""}), std::runtime_error);
    unsetenv("XAUTHORITY");
}

INSTANTIATE_TEST_SUITE_P(Servers, Server, ::testing::ValuesIn(kServers), CaseName());

} // namespace
