# fish completion for zelm-page, zelm-import, zelm-export, zelm-check and zelm-refresh, installed
# under each tool's name. The options and what each takes come from the tool's own --help, as
# bash's completion takes them; zelm-refresh, a script of two options, names its own.

set -l tool (string replace -r '\.fish$' '' (basename (status filename)))

if test "$tool" = zelm-refresh
    complete -c zelm-refresh -s h -l help -d 'Show the help and end'
    complete -c zelm-refresh -s v -l version -d 'Show the version and end'
    complete -c zelm-refresh -F -d 'The configuration file'
    exit
end

# "  -o, --output <OUT>  Where to write ..." gives short, long, value and description.
for line in ($tool --help 2>/dev/null)
    # Named groups become variables, empty where a group took no part.
    string match -rq '^\s+(?:-(?<short>\w), )?--(?<long>[a-z-]+)(?: <(?<value>[A-Za-z0-9,|-]+)>)?\s+(?<text>.*)$' -- $line
    or continue
    set -l words -c $tool -l $long -d "$text"
    test -n "$short"; and set -a words -s $short
    switch "$value"
        case DIR
            complete $words -x -a '(__fish_complete_directories)'
        case FILE OUT
            complete $words -r -F
        case '*|*'
            complete $words -x -a "(string split '|' -- '$value')"
        case ''
            complete $words
        case '*'
            complete $words -x
    end
end

# What the tool takes besides its options.
switch $tool
    case zelm-check zelm-export
        complete -c $tool -x -a '(__fish_complete_directories)'
    case zelm-import
        complete -c $tool -a "($tool --browsers 2>/dev/null)" -d 'A browser'
        complete -c $tool -F
end
