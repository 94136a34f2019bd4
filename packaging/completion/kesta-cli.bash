# bash completion for kesta-cli                            -*- shell-script -*-
#
# Completes the commands, each command's options, the COM ports present
# (kesta-cli ports), the KESTA23's tones (kesta-cli ctcss --list), .kesta
# files for send and .wav files for wav -o. The ports and the tones come from
# the program itself, run as it was typed, so they never differ from what it
# takes. Needs nothing from the bash-completion package.

_kesta_cli_options()
{
    local command=$1 action=$2 options=""
    case $command in
        ports) ;;
        ctcss) options="--port --tone --dry-run --list" ;;
        idkeyer)
            options="--port --message --tone --wpm --interval --k-beep --on-demand
                     --beacon-beep --dry-run" ;;
        repeater)
            options="--port --message --tone --wpm --interval --k-beep --squelch --dry-run" ;;
        sequencer)
            options="--port"
            [[ $action == write ]] && options+=" --channels --tempo --dry-run" ;;
        send) options="--port --dry-run" ;;
        wav) options="--message --tone --wpm --output -o" ;;
        listen)
            options="--expect --from --seconds --device"
            [[ $action == morse ]] && options+=" --expect-message --expect-wpm --expect-tone --watch --expect-interval" ;;
    esac
    printf '%s\n' "$options --json --quiet -q --verbose -v --help -h"
}

_kesta_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]}
    local commands="ports ctcss idkeyer repeater sequencer send wav listen help"
    COMPREPLY=()

    # The command and its action, options and their values aside.
    local command="" action="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --port | --tone | --message | --wpm | --interval | --squelch | --channels | \
                --tempo | -o | --output | --expect | --expect-message | --expect-wpm | \
                --expect-tone | --expect-interval | --from | --seconds | --device)
                ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${COMP_WORDS[i]}
                elif [[ -z $action ]]; then
                    action=${COMP_WORDS[i]}
                fi ;;
        esac
    done

    case $prev in
        --port)
            if [[ $cur == /* ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            else
                local ports
                ports=$("$program" ports 2>/dev/null | cut -f1)
                mapfile -t COMPREPLY < <(compgen -W "$ports" -- "$cur")
            fi
            return ;;
        --tone)
            [[ $command == ctcss ]] || return
            # The table's texts without their '*' and first words only
            # ("1750 Eu Tone" is typed 1750): kesta-cli takes them all.
            local position tone tones=()
            while IFS=$'\t' read -r position tone; do
                tone=${tone%\*}
                tones+=("${tone%% *}")
            done < <("$program" ctcss --list 2>/dev/null)
            mapfile -t COMPREPLY < <(compgen -W "${tones[*]}" -- "$cur")
            return ;;
        -o | --output)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[wW][aA][vV]' -- "$cur")
            return ;;
        --from)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[wW][aA][vV]' -- "$cur")
            return ;;
        --expect)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.kesta' -- "$cur")
            return ;;
        --message | --wpm | --interval | --squelch | --channels | --tempo | --expect-message | \
            --expect-wpm | --expect-tone | --expect-interval | --seconds | --device)
            return ;;
    esac

    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands --help -h --version -V" -- "$cur")
        return
    fi
    if [[ $command == help ]]; then
        [[ -z $action ]] && mapfile -t COMPREPLY < <(compgen -W "${commands% help}" -- "$cur")
        return
    fi
    if [[ $cur != -* ]]; then
        if [[ $command == sequencer && -z $action ]]; then
            mapfile -t COMPREPLY < <(compgen -W "identify read write" -- "$cur")
            return
        fi
        if [[ $command == listen && -z $action ]]; then
            mapfile -t COMPREPLY < <(compgen -W "ctcss morse" -- "$cur")
            return
        fi
        if [[ $command == send && -z $action ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.kesta' -- "$cur")
            return
        fi
    fi
    mapfile -t COMPREPLY < <(compgen -W "$(_kesta_cli_options "$command" "$action")" -- "$cur")
}

complete -F _kesta_cli kesta-cli
