# The bundle's string lists, compiled into Contents/Resources/zor.rsrc by
# rescompile. The host shows these in its filter pane.
file 'rsrc' 'tmsr'

resource 'STR#' 128 "Slider captions"
    "Cyan"
    "Magenta"
    "Yellow"
end

resource 'STR#' 129 "Slider end captions"
    "Less"
    "More"
    "Less"
    "More"
    "Less"
    "More"
end

resource 'STR#' 130 "Button title"
    "Settings..."
end

resource 'STR#' 17000 "Group"
    "Colour"
end
