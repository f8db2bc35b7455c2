#pragma once

// What the sender reads from: a file by its path, or standard input ("-"), which is copied into a
// temporary file first when it must be read more than once (checked before sending, or gone round
// again); the copy goes with the InputFile.

#include <string>
#include <variant>

namespace sender {

class InputFile {
public:
    /// `path` as given; standard input copied when `rereadable`, or else left to be read as it comes.
    /// What went wrong, naming the input, when it cannot be copied.
    static std::variant<InputFile, std::string> Open(const std::string& path, bool rereadable);

    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// What to open: the path, the copy's path, or "-" for standard input as it comes.
    const std::string& Path() const { return path_; }
    /// For messages: the path, or "standard input".
    const std::string& Name() const { return name_; }

private:
    InputFile(std::string path, std::string name, bool temporary);

    std::string path_;
    std::string name_;
    bool temporary_ = false;
};

} // namespace sender
