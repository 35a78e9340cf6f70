"""What a package's README.txt must name: every option word and command word that the programs'
--help prints, so that the only text a player reads does not fall behind the programs."""

import re


def help_words(help_text, program):
    """The `--words` anywhere in the text, and the command words of its usage lines (bare
    lower-case words after the program's name, such as `enable`)."""
    options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", help_text))
    commands = set()
    for line in help_text.splitlines():
        # "usage: program ..." and the lines under it that begin with the program's name.
        words = line.split()
        if words[:1] and words[0].lower() == "usage:":
            words = words[1:]
        if words[:1] != [program]:
            continue
        for word in words[1:]:
            if re.fullmatch(r"[a-z]+", word):
                commands.add(word)
    return options, commands


def unnamed_words(guide, helps):
    """The words of `helps` ({program: its --help text}) that `guide` does not name: an option
    word as a word of its own, a command word right after its program's name (with or without
    .exe and .\\ or ./ before it)."""
    missing = []
    for program, text in helps.items():
        options, commands = help_words(text, program)
        for option in sorted(options):
            if not re.search(rf"(?<![\w-]){re.escape(option)}(?![\w-])", guide):
                missing.append(f"{program}: {option}")
        for command in sorted(commands):
            if not re.search(rf"{re.escape(program)}(\.exe)? {command}\b", guide):
                missing.append(f"{program}: {command}")
    return missing
