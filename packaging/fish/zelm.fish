# fish completion for zelm-page, zelm-import, zelm-export, zelm-check and zelm-refresh, installed
# under each tool's name. The options and what each takes come from the tool's own --help, as
# bash's completion takes them; zelm-refresh, a script of three options, names its own.

set -l tool (string replace -r '\.fish$' '' (basename (status filename)))

if test "$tool" = zelm-refresh
    complete -c zelm-refresh -s h -l help -d 'Show the help and end'
    complete -c zelm-refresh -s v -l version -d 'Show the version and end'
    complete -c zelm-refresh -l watch -d 'Build the page again after each change, without the check'
    complete -c zelm-refresh -F -d 'The configuration file'
    exit
end

# "  -o, --output <OUT>  Where to write ..." gives short, long, value and description; a text
# that --help wraps goes on in the lines below it, indented far, which are joined to it.
set -l options
set -l open 0
for line in ($tool --help 2>/dev/null)
    if string match -rq '^\s+-' -- $line
        set -a options $line
        set open 1
    else if test $open = 1; and string match -rq '^\s{10,}\S' -- $line
        set options[-1] "$options[-1] "(string trim -- $line)
    else
        set open 0
    end
end
for line in $options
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
            # Each value with its own words, "html (the browsers' bookmark file, ...)", where
            # the text gives them; else the option's.
            for choice in (string split '|' -- $value)
                set -l said (string match -r -- "\b$choice \(([^)]*)\)" $text)[2]
                test -n "$said"; or set said $text
                complete $words -x -a (string escape -- (printf '%s\t%s' $choice $said))
            end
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
