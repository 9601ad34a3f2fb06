#include "PostgresCluster.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "LoopbackPort.h"
#include "ServerProcess.h"

namespace hoops::server::test {
namespace {

// Null until shared() first succeeds and again after stopShared(), after which another shared()
// call starts a new cluster.
std::unique_ptr<PostgresCluster> sharedCluster;

// The newest installed server version's programs, or empty.
std::string findBinaries() {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // With an error code given, a missing folder yields an empty range instead of an exception, so
    // the result is simply empty.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb") &&
            std::filesystem::exists(entry.path() / "bin" / "pg_ctl")) {
            found.push_back(entry.path() / "bin");
        }
    }
    if (found.empty()) return {};
    // Versions are compared as numbers, since as text "9" would sort after "16". The number is the
    // name of the folder above bin: ".../16/bin" gives 16.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.parent_path().filename().string()) <
               std::stoi(b.parent_path().filename().string());
    });
    return found.back().string();
}

// The server refuses to run as root: as root the cluster belongs to the postgres user.
std::vector<std::string> asClusterOwner(std::vector<std::string> command) {
    // The "--" ends runuser's own options, so that "-D" and the like reach the PostgreSQL program.
    if (geteuid() == 0) command.insert(command.begin(), {"runuser", "-u", "postgres", "--"});
    return command;
}

}  // namespace

PostgresCluster* PostgresCluster::shared(std::string& whyMissing) {
    if (sharedCluster) return sharedCluster.get();
    auto binaries = findBinaries();
    if (binaries.empty()) {
        whyMissing = "no PostgreSQL server programs under /usr/lib/postgresql/*/bin";
        return nullptr;
    }
    // If the constructor throws, the pointer stays null and the next call tries again.
    sharedCluster.reset(new PostgresCluster(binaries, false, "/tmp"));
    return sharedCluster.get();
}

// The caller owns the cluster, which stops when the pointer is destroyed. `parent` decides which
// disk it writes to, and that matters when `synced` is true and commits wait for it.
std::unique_ptr<PostgresCluster> PostgresCluster::start(bool synced, const std::string& parent,
                                                        std::string& whyMissing) {
    auto binaries = findBinaries();
    if (binaries.empty()) {
        whyMissing = "no PostgreSQL server programs under /usr/lib/postgresql/*/bin";
        return nullptr;
    }
    return std::unique_ptr<PostgresCluster>(new PostgresCluster(binaries, synced, parent));
}

// Pointers handed out by shared() dangle after this. Without a shared cluster it does nothing.
void PostgresCluster::stopShared() {
    sharedCluster.reset();
}

PostgresCluster::PostgresCluster(const std::string& binaries, bool synced,
                                 const std::string& parent)
    : mBinaries(binaries) {
    std::string pattern = parent + "/hoops-pg-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    mFolder = pattern;
    if (geteuid() == 0) {
        passwd* owner = getpwnam("postgres");
        if (!owner) throw std::runtime_error("running as root, but there is no user 'postgres'");
        if (chown(mFolder.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
            throw std::runtime_error("cannot hand " + mFolder + " to the postgres user");
        }
    }
    auto data = mFolder + "/data";
    if (runProgram(asClusterOwner({mBinaries + "/initdb", "-D", data, "-U", "postgres",
                                   "--auth=trust", "-E", "UTF8", "--no-locale", "--no-sync"}),
                   setupLog()) != 0) {
        throw std::runtime_error("initdb failed in " + data + "; see " + setupLog());
    }
    // The tests kill hoops-server, never the database, so the shared cluster may skip its
    // own syncs; that keeps CREATE DATABASE per test cheap.
    mPort = unusedLoopbackPort();
    std::string options = "-p " + std::to_string(mPort) + " -k " + mFolder +
                          " -c listen_addresses=127.0.0.1 -c max_connections=200";
    if (!synced) options += " -c fsync=off";
    if (runProgram(asClusterOwner({mBinaries + "/pg_ctl", "-D", data, "-l", mFolder + "/log", "-o",
                                   options, "-w", "-t", "60", "start"}),
                   setupLog()) != 0) {
        throw std::runtime_error("the PostgreSQL cluster in " + data + " did not start; see " +
                                 mFolder + "/log");
    }
}

PostgresCluster::~PostgresCluster() {
    // An immediate stop skips the shutdown checkpoint, which is no loss as the data is deleted
    // next. "-w" makes sure the server has gone before its files do.
    runProgram(asClusterOwner({mBinaries + "/pg_ctl", "-D", mFolder + "/data", "-m", "immediate",
                               "-w", "stop"}),
               setupLog());
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

std::string PostgresCluster::setupLog() const {
    return mFolder + "/setup.log";
}

std::string PostgresCluster::adminUrl() const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(mPort) + "/postgres";
}

// Numbers start at 1 and are never reused within a cluster, so every call names a new, empty
// database: hoops_test_1, then hoops_test_2.
std::string PostgresCluster::freshDatabase() {
    std::string base = "postgresql://postgres@127.0.0.1:" + std::to_string(mPort) + "/";
    std::string name = "hoops_test_" + std::to_string(++mDatabases);
    PGconn* admin = PQconnectdb((base + "postgres").c_str());
    std::string error;
    if (PQstatus(admin) != CONNECTION_OK) {
        // The message is copied because libpq frees it with the connection or result. Throwing
        // waits until both are released.
        error = PQerrorMessage(admin);
    } else {
        PGresult* result = PQexec(admin, ("CREATE DATABASE " + name).c_str());
        if (PQresultStatus(result) != PGRES_COMMAND_OK) error = PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(admin);
    if (!error.empty()) throw std::runtime_error("cannot create a test database: " + error);
    return base + name;
}

}  // namespace hoops::server::test
