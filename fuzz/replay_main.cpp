// Runs a fuzz target without libFuzzer, over files or folders of them: each
// input whole, cut short at a few lengths, and with a few bytes changed by a
// fixed sequence. Every run must return; a failed check aborts. Built in the
// ordinary build and run as a test, so every target keeps compiling and its
// corpus keeps passing where no clang is at hand.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

void run(const std::vector<std::uint8_t> &input)
{
    LLVMFuzzerTestOneInput(input.data(), input.size());
    for (std::size_t k = 1; k < 8; ++k) {
        const std::vector<std::uint8_t> cut(input.begin(), input.begin() + std::ptrdiff_t(input.size() * k / 8));
        LLVMFuzzerTestOneInput(cut.data(), cut.size());
    }
    if (input.empty())
        return;
    std::uint64_t state = 0x9E3779B97F4A7C15ULL ^ input.size();
    for (int i = 0; i < 32; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::vector<std::uint8_t> changed = input;
        changed[state % changed.size()] = std::uint8_t(state >> 32);
        LLVMFuzzerTestOneInput(changed.data(), changed.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto &entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        run(input);
    }
    std::printf("%zu inputs, each whole, cut and changed: all ran\n", files.size());
    return files.empty() ? 1 : 0;
}
