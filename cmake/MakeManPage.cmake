# Writes the manual page of quarvane-cli from its own help texts: the
# program's --help, then each command's (and each grouped command's) --help.
# Needs CLI (the executable), OUTPUT and VERSION.

# The help text as roff: backslashes doubled, and a line that starts with a
# dot or an apostrophe kept from being read as a request.
function(as_roff text result)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(help_of out_var)
    execute_process(COMMAND ${CLI} ${ARGN} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${CLI} ${ARGN} --help failed: ${err}")
    endif()
    set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# The sub-command names a help text lists, from its SUBCOMMANDS section.
function(subcommands_of text out_var)
    set(names "")
    set(inside FALSE)
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[Ss][Uu][Bb][Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:")
            set(inside TRUE)
        elseif(inside AND line MATCHES "^  +([a-z0-9][a-z0-9-]*)( |$)")
            list(APPEND names ${CMAKE_MATCH_1})
        elseif(inside AND NOT line MATCHES "^ ")
            set(inside FALSE)
        endif()
    endforeach()
    set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

help_of(top)
as_roff("${top}" top_roff)
string(TIMESTAMP today "%Y-%m-%d" UTC)
set(page ".TH QUARVANE-CLI 1 \"${today}\" \"Quarvane ${VERSION}\" \"User Commands\"
.SH NAME
quarvane-cli \\- read and edit the data archives of Warcraft II from the command line
.SH SYNOPSIS
.B quarvane-cli
.I COMMAND
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
.nf
${top_roff}
.fi
.SH EXIT STATUS
.TP
.B 0
The command succeeded (also for \\fB--help\\fR and \\fB--version\\fR).
.TP
.B 1
The command failed: a file could not be read or written, an entry or a value was refused.
.TP
.B 2
The command line could not be parsed: an unknown command or option, a missing argument.
.SH COMMANDS
")
subcommands_of("${top}" commands)
foreach(command IN LISTS commands)
    help_of(text ${command})
    as_roff("${text}" roff)
    string(APPEND page ".SS ${command}\n.nf\n${roff}\n.fi\n")
    subcommands_of("${text}" inner)
    foreach(sub IN LISTS inner)
        help_of(text ${command} ${sub})
        as_roff("${text}" roff)
        string(APPEND page ".SS \"${command} ${sub}\"\n.nf\n${roff}\n.fi\n")
    endforeach()
endforeach()
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
