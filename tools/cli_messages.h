// The program's own warnings, which the windows would show in message boxes,
// go to standard error while a subcommand runs.
#pragma once

class CliMessages {
public:
    // Routes the image and document-file messages to stderr.
    CliMessages();
    ~CliMessages();
    CliMessages(const CliMessages&) = delete;
    CliMessages& operator=(const CliMessages&) = delete;

    // Whether any message was written.
    bool anyShown() const { return shown_; }

private:
    bool shown_ = false;
};
