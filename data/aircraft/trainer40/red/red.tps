<[file][][]
    <[qzmodel_paintscheme][][]
        <[string8][name][Red]>
    >
>
