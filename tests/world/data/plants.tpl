<[file][][]
    <[plant_list][][]
        <[list_plant][plants][]
            <[plant][element][0]
                <[string8][type][birch]>
                <[int32][sub_type][2]>
                <[vector3_float64][position][10 -4 101.5]>
                <[float32][height][12.5]>
                <[float32][rotation][0.75]>
            >
            <[plant][element][1]
                <[string8][type][hazel bush]>
                <[vector3_float64][position][-3 8 100]>
                <[float32][height][2]>
            >
            <[plant][element][2]
                <[string8][type][birch]>
                <[int32][sub_type][1]>
                <[vector3_float64][position][11 -4 101.25]>
                <[float32][height][9]>
                <[float32][rotation][-1.5]>
            >
        >
    >
>
