#include "tests/host/sim_pc.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/sim/sim.h"
#include "process/process.h"
#include "screen/window.h"

namespace testing_support {

namespace fs = std::filesystem;

void SimPc::SetUp()
{
    sim::reset();
    char pattern[] = "/tmp/brindext-sim-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    mount('C');
    sim::set_current_drive('C');
    // What start-up records of the process; the reset left the rest as loaded.
    process::psp_segment = sim::psp_segment;
    process::environment_segment = sim::environment_segment;
}

// A test may end while a dialog still waits for a key, or on a failed
// assertion: its windows are closed while the sim still holds their save
// blocks, so that the next test starts with none, as a program that DOS
// loads does.
void SimPc::TearDown()
{
    screen::close_windows_to(screen::WindowMark{});
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    root_.clear();
}

void SimPc::fresh()
{
    TearDown();
    SetUp();
}

fs::path SimPc::mount(char drive)
{
    const fs::path folder = root_ / std::string(1, drive);
    fs::create_directories(folder);
    sim::mount(drive, folder.string());
    return folder;
}

fs::path SimPc::host(const std::string& dos_path) const
{
    fs::path p = root_ / std::string(1, dos_path.at(0));
    std::string rest = dos_path.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return rest.empty() ? p : p / rest;
}

void SimPc::write_file(const std::string& dos_path, const std::string& bytes) const
{
    const fs::path p = host(dos_path);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string SimPc::read_file(const std::string& dos_path) const
{
    std::ifstream in(host(dos_path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool SimPc::exists(const std::string& dos_path) const
{
    return fs::exists(host(dos_path));
}

std::string SimPc::listing(const std::string& dos_directory) const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(host(dos_directory))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::ostringstream out;
    for (const std::string& name : names) {
        out << (out.tellp() > 0 ? " " : "") << name;
    }
    return out.str();
}

void SimPc::make_directory(const std::string& dos_path) const
{
    fs::create_directories(host(dos_path));
}

}  // namespace testing_support
