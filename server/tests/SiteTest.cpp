// `hoops-server --site FOLDER`: the game's page served at "/" by the real binary on a free
// loopback port, asked as browsers ask (conditional requests, gzip) and as attackers do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <sstream>

#include "ServerProcess.h"

namespace hoops::server::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// 1 Jan 2026 00:00:00 UTC, the files' time: Last-Modified says it.
constexpr std::time_t FILES_TIME = 1767225600;
const std::string FILES_DATE = "Thu, 01 Jan 2026 00:00:00 GMT";

// A page as scripts/web builds it (index.html, hoops.js, hoops.wasm, hoops.data, a .gz beside
// the first three), with a file of each other type the server names, a hidden file, links in
// and out, and a secret beside the folder.
class SiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSite = mFolder.path() / "site";
        const std::string page = "<!doctype html><title>hoops</title>" + std::string(400, ' ');
        write(mSite / "index.html", page);
        write(mSite / "hoops.js", "var Module = {};" + std::string(400, ';'));
        write(mSite / "hoops.wasm", std::string("\0asm\1\0\0\0", 8) + std::string(300, '\0'));
        write(mSite / "hoops.data", std::string(256, '\x7f'));
        write(mSite / "style.css", "body{}");
        write(mSite / "app.mjs", "export {};");
        write(mSite / "manifest.json", "{}");
        write(mSite / "icons/icon.png", "\x89PNG");
        write(mSite / "icons/icon.svg", "<svg/>");
        write(mSite / "favicon.ico", "ico");
        write(mSite / "notes.txt", "notes");
        write(mSite / ".hidden", "hidden");
        write(mSite / ".git/config", "hidden");
        write(mFolder.path() / "secret.txt", "secret");
        write(mFolder.path() / "away/secret.txt", "secret");
        fs::create_symlink(mFolder.path() / "secret.txt", mSite / "escape.txt");
        fs::create_symlink(mFolder.path() / "away", mSite / "away");
        fs::create_symlink(mSite / "notes.txt", mSite / "alias.txt");
        for (const char* name : {"index.html", "hoops.js", "hoops.wasm"}) {
            ASSERT_EQ(runProgram({"gzip", "-9", "-n", "-k", (mSite / name).string()},
                                 mFolder.path() / "gzip.log"),
                      0);
        }
        for (auto& entry : fs::recursive_directory_iterator(mSite)) {
            if (entry.is_symlink()) continue;
            const utimbuf times{FILES_TIME, FILES_TIME};
            ASSERT_EQ(::utime(entry.path().c_str(), &times), 0) << entry.path();
        }
        mServer = std::make_unique<ServerProcess>(std::vector<std::string>{
            "--db", "sqlite:" + (mFolder.path() / "s.sqlite").string(), "--site", mSite.string()});
    }

    HttpAnswer get(const std::string& path, const std::vector<std::string>& headers = {}) {
        return httpRequest(mServer->base() + path, "GET", headers);
    }

    TempFolder mFolder;
    fs::path mSite;
    std::unique_ptr<ServerProcess> mServer;
};

TEST_F(SiteTest, EachFileHasItsTypeAndTheHeadersThatLetThePageRunThreads) {
    const struct {
        std::string path, file, type;
    } files[] = {
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/index.html", "index.html", "text/html; charset=utf-8"},
        {"/hoops.js", "hoops.js", "text/javascript; charset=utf-8"},
        {"/app.mjs", "app.mjs", "text/javascript; charset=utf-8"},
        {"/hoops.wasm", "hoops.wasm", "application/wasm"},
        {"/hoops.data", "hoops.data", "application/octet-stream"},
        {"/style.css", "style.css", "text/css; charset=utf-8"},
        {"/manifest.json", "manifest.json", "application/json"},
        {"/icons/icon.png", "icons/icon.png", "image/png"},
        {"/icons/icon.svg", "icons/icon.svg", "image/svg+xml"},
        {"/favicon.ico", "favicon.ico", "image/x-icon"},
        {"/notes.txt", "notes.txt", "text/plain; charset=utf-8"},
        // A link that stays in the folder is its target.
        {"/alias.txt", "notes.txt", "text/plain; charset=utf-8"},
        // The compressed copy is a file of the folder too.
        {"/hoops.js.gz", "", ""},
    };
    for (const auto& f : files) {
        const auto answer = get(f.path);
        if (f.file.empty()) {
            EXPECT_EQ(answer.status, 404) << f.path << ": the .gz is sent for its file only";
            continue;
        }
        ASSERT_EQ(answer.status, 200) << f.path;
        EXPECT_EQ(answer.body, read(mSite / f.file)) << f.path;
        auto headers = answer.headers;
        EXPECT_EQ(headers["content-type"], f.type) << f.path;
        EXPECT_EQ(headers["cross-origin-opener-policy"], "same-origin") << f.path;
        EXPECT_EQ(headers["cross-origin-embedder-policy"], "require-corp") << f.path;
        EXPECT_EQ(headers["cross-origin-resource-policy"], "same-origin") << f.path;
        EXPECT_EQ(headers["x-content-type-options"], "nosniff") << f.path;
        EXPECT_EQ(headers["cache-control"], "no-cache") << f.path;
        EXPECT_EQ(headers["vary"], "Accept-Encoding") << f.path;
        EXPECT_EQ(headers["last-modified"], FILES_DATE) << f.path;
        EXPECT_EQ(headers.count("content-encoding"), 0u) << f.path;
        EXPECT_EQ(headers["etag"].size(), 18u) << f.path << ": a quoted tag";
    }
    // The tag follows the bytes: two files, two tags; a link, its target's.
    EXPECT_NE(get("/hoops.js").headers["etag"], get("/index.html").headers["etag"]);
    EXPECT_EQ(get("/alias.txt").headers["etag"], get("/notes.txt").headers["etag"]);
    // The endpoints beside the page keep their own headers.
    auto board = get("/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=x");
    EXPECT_EQ(board.headers["cache-control"], "no-store");
    EXPECT_EQ(board.headers.count("etag"), 0u);
}

TEST_F(SiteTest, TheCompressedCopyGoesToBrowsersThatTakeGzip) {
    const struct {
        std::string acceptEncoding;
        bool gzip;
    } cases[] = {
        {"gzip", true},
        {"gzip, deflate, br", true},
        {"br;q=1.0, gzip;q=0.8, *;q=0.1", true},
        {"GZIP", true},
        {"x-gzip", true},
        {"gzip;q=0.5", true},
        {"deflate, gzip ; q=0.001", true},
        {"*", true},
        {"br, *;q=0.2", true},
        {"gzip;q=0", false},
        {"gzip;q=0.000", false},
        {"gzip ; q=0, *", false},
        {"*;q=0", false},
        {"br, deflate", false},
        {"identity", false},
        {"gzipx", false},
        {"", false},
        {"gzip;q=banana", false},
    };
    const auto& packed = read(mSite / "hoops.wasm.gz");
    const auto& plain = read(mSite / "hoops.wasm");
    for (const auto& c : cases) {
        auto answer = get("/hoops.wasm", {"Accept-Encoding: " + c.acceptEncoding});
        ASSERT_EQ(answer.status, 200) << c.acceptEncoding;
        EXPECT_EQ(answer.body, c.gzip ? packed : plain) << "'" << c.acceptEncoding << "'";
        EXPECT_EQ(answer.headers.count("content-encoding"), c.gzip ? 1u : 0u) << c.acceptEncoding;
        if (c.gzip) {
            EXPECT_EQ(answer.headers["content-encoding"], "gzip");
        }
        EXPECT_EQ(answer.headers["vary"], "Accept-Encoding") << c.acceptEncoding;
        EXPECT_EQ(answer.headers["content-type"], "application/wasm") << c.acceptEncoding;
        // One tag for both forms: a cache keeps them apart by Vary.
        EXPECT_EQ(answer.headers["etag"], get("/hoops.wasm").headers["etag"]);
    }
    // A file without a copy beside it is sent as it is to a browser that takes gzip.
    auto data = get("/hoops.data", {"Accept-Encoding: gzip"});
    EXPECT_EQ(data.body, read(mSite / "hoops.data"));
    EXPECT_EQ(data.headers.count("content-encoding"), 0u);
    // "/" is index.html, compressed too.
    auto page = get("/", {"Accept-Encoding: gzip"});
    EXPECT_EQ(page.body, read(mSite / "index.html.gz"));
    EXPECT_EQ(page.headers["content-encoding"], "gzip");
}

TEST_F(SiteTest, ABrowserThatHasTheFileGetsNotModified) {
    const std::string tag = get("/hoops.js").headers["etag"];
    ASSERT_FALSE(tag.empty());
    const std::string otherTag = get("/index.html").headers["etag"];
    const struct {
        std::vector<std::string> headers;
        long status;
    } cases[] = {
        {{}, 200},
        {{"If-None-Match: " + tag}, 304},
        {{"If-None-Match: W/" + tag}, 304},
        {{"If-None-Match: " + otherTag + ", " + tag}, 304},
        {{"If-None-Match: " + otherTag + "," + tag + " "}, 304},
        {{"If-None-Match: *"}, 304},
        {{"If-None-Match: " + otherTag}, 200},
        {{"If-None-Match: \"0000000000000000\""}, 200},
        {{"If-None-Match: " + tag.substr(1, 16)}, 200},
        {{"If-Modified-Since: " + FILES_DATE}, 304},
        {{"If-Modified-Since: Fri, 02 Jan 2026 10:00:00 GMT"}, 304},
        {{"If-Modified-Since: Wed, 31 Dec 2025 23:59:59 GMT"}, 200},
        {{"If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT"}, 200},
        {{"If-Modified-Since: yesterday"}, 200},
        {{"If-Modified-Since: Thu, 01 Jan 2026 00:00:00 UTC"}, 200},
        {{"If-Modified-Since: Thu, 01 Foo 2026 00:00:00 GMT"}, 200},
        {{"If-Modified-Since: Thu, 41 Jan 2026 00:00:00 GMT"}, 200},
        // A tag decides over a date: the browser's tag is another file's.
        {{"If-None-Match: " + otherTag, "If-Modified-Since: " + FILES_DATE}, 200},
        {{"If-None-Match: " + tag, "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT"}, 304},
    };
    for (const auto& c : cases) {
        std::string asked;
        for (const auto& h : c.headers) asked += h + "; ";
        auto answer = get("/hoops.js", c.headers);
        EXPECT_EQ(answer.status, c.status) << asked;
        if (c.status == 304) {
            EXPECT_EQ(answer.body, "") << asked;
            EXPECT_EQ(answer.headers["etag"], tag) << asked;
            EXPECT_EQ(answer.headers["cache-control"], "no-cache") << asked;
            EXPECT_EQ(answer.headers["vary"], "Accept-Encoding") << asked;
            EXPECT_EQ(answer.headers["cross-origin-embedder-policy"], "require-corp") << asked;
        } else {
            EXPECT_EQ(answer.body, read(mSite / "hoops.js")) << asked;
        }
    }
    // Not modified, whether or not it would have been compressed.
    auto both = get("/hoops.js", {"If-None-Match: " + tag, "Accept-Encoding: gzip"});
    EXPECT_EQ(both.status, 304);
    EXPECT_EQ(both.headers.count("content-encoding"), 0u);
}

TEST_F(SiteTest, NoPathReachesOutsideTheSiteFolder) {
    // From the site folder, "../secret.txt" and "../away/secret.txt" are the secrets.
    const std::vector<std::string> refused = {
        "/../secret.txt",
        "/../away/secret.txt",
        "/icons/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E/away/secret.txt",
        "/icons/%2e%2e/%2e%2e/secret.txt",
        "/%2e%2e%2fsecret.txt",
        "/icons%2f..%2f..%2fsecret.txt",
        "/..%5csecret.txt",
        "/icons/..\\..\\secret.txt",
        "/escape.txt",
        "/away/secret.txt",
        "/" + (mFolder.path() / "secret.txt").string(),
        "//" + (mFolder.path() / "secret.txt").string().substr(1),
        "/.hidden",
        "/.git/config",
        "/%2ehidden",
        "/icons/",
        "/icons",
        "/./index.html/../../secret.txt",
        "/index.html%00",
        "/index.html/",
        "/INDEX.HTML",
    };
    for (const auto& path : refused) {
        auto answer = get(path);
        EXPECT_TRUE(answer.status == 400 || answer.status == 404) << path << ": " << answer.status;
        EXPECT_EQ(answer.body.find("secret"), std::string::npos) << path;
        EXPECT_EQ(answer.body.find("hidden"), std::string::npos) << path;
        EXPECT_EQ(answer.headers.count("etag"), 0u) << path << ": no file of the site";
    }
    // The file beside them is served.
    EXPECT_EQ(get("/icons/icon.svg").body, "<svg/>");
}

TEST(Site, AFolderThatCannotBeServedStopsTheStart) {
    TempFolder folder;
    write(folder.path() / "empty/readme.txt", "no page");
    write(folder.path() / "file.html", "a file");
    for (const auto& site :
         {folder.path() / "empty", folder.path() / "file.html", folder.path() / "missing"}) {
        const auto run = runUntilExit({"--db", "sqlite:" + (folder.path() / "s.sqlite").string(),
                                       "--listen", "127.0.0.1:0", "--site", site.string()},
                                      std::chrono::seconds(20));
        EXPECT_NE(run.exitCode, 0) << site;
        EXPECT_NE(run.errorOutput.find(site.string()), std::string::npos)
            << site << ": " << run.errorOutput;
    }
}

}  // namespace
}  // namespace hoops::server::test
